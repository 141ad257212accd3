// Faces inside an edge loop, and sheets from face lists.
#include "loft/FacesInsideLoop.h"

#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "loft/LoftVertexAttributes.h"

namespace loft {
namespace {

constexpr int kFeatureTypeSurfaceByCurve = 109;

std::vector<int> tags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = ask(owner, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// Start and end vertex of a fin in its own direction.
bool finEnds(int fin, int* start, int* end) {
    GM_tag_t edge = 0;
    GM_logical_t positive = 1;
    GM_tag_t v[2] = {0, 0};
    if (GM_FIN_ask_edge(fin, &edge) || GM_FIN_is_positive(fin, &positive) || GM_EDGE_ask_vertices(edge, v))
        return false;
    *start = positive ? v[0] : v[1];
    *end = positive ? v[1] : v[0];
    return true;
}

int finFace(int fin) {
    GM_tag_t face = 0;
    return GM_FIN_ask_face(fin, &face) == GM_ERR_OK ? face : 0;
}

// The other fin of the fin's edge, or the fin itself for a laminar edge.
int mateOf(int fin) {
    GM_tag_t next = 0;
    return GM_FIN_ask_next_of_edge(fin, &next) == GM_ERR_OK ? next : 0;
}

bool isPlaneFace(int face) {
    GM_tag_t surf = 0;
    int cls = 0;
    return GM_FACE_ask_surf(face, &surf) == GM_ERR_OK && surf && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
           cls == GM_CLASS_plane;
}

// Step 3 of the loop search: flood both sides of a loop on a solid.
HRESULT solidSearch(TAG_LIST* loop, TAG_LIST* faces, bool reportAmbiguous) {
    TAG_LIST a, b;
    if (FAILED(JMSplitLoopIntoFinChains(loop, &a, &b))) return E_FAIL;
    TAG_LIST fa, fb;
    HRESULT ra = JMFloodFacesFromFins(&a, &b, &fa);
    HRESULT rb = b.IsEmpty() ? kSideEnclosesNothing : JMFloodFacesFromFins(&b, &a, &fb);
    for (HRESULT r : {ra, rb})
        if (FAILED(r) && r != kSideEnclosesNothing) return r;
    const bool okA = SUCCEEDED(ra), okB = SUCCEEDED(rb);
    if (!okA && !okB) return ra;
    if (okA && okB && reportAmbiguous && fa.ValidCount() == fb.ValidCount()) return kBothSidesEqual;
    TAG_LIST* chosen = nullptr;
    if (okA && okB)
        chosen = fa.ValidCount() < fb.ValidCount() ? &fa : &fb;
    else
        chosen = okA ? &fa : &fb;
    if (chosen->IsEmpty()) return E_FAIL;
    faces->AddList(*chosen);
    return S_OK;
}

}  // namespace

HRESULT JMOrderFinsFromStart(TAG_LIST* edges, int startFin, TAG_LIST* fins, TAG_LIST* allowed) {
    if (!edges || !fins || edges->Count() == 0) return E_FAIL;
    int err = 0;
    const std::vector<int> first = tags(GM_EDGE_ask_fins, (*edges)[0], &err);
    if (err || std::find(first.begin(), first.end(), startFin) == first.end()) return E_FAIL;
    fins->AddNoCheck(startFin);
    int prev = startFin;
    for (int i = 1; i < edges->Count(); ++i) {
        const std::vector<int> f = tags(GM_EDGE_ask_fins, (*edges)[i], &err);
        if (err || f.empty()) return E_FAIL;
        int pick = 0;
        if (f.size() == 1) {
            pick = f[0];
        } else if (allowed) {
            pick = allowed->Contains(f[0]) ? f[0] : f[1];
        } else {
            int ps = 0, pe = 0, s = 0, e = 0;
            if (!finEnds(prev, &ps, &pe) || !finEnds(f[0], &s, &e)) return E_FAIL;
            pick = (s == pe || e == ps) ? f[0] : f[1];
        }
        if (!pick) return E_FAIL;
        fins->AddNoCheck(pick);
        prev = pick;
    }
    return S_OK;
}

HRESULT JMSplitLoopIntoFinChains(TAG_LIST* edges, TAG_LIST* chainA, TAG_LIST* chainB) {
    if (!edges || !chainA || !chainB || edges->Count() == 0) return E_FAIL;
    int err = 0;
    const std::vector<int> f = tags(GM_EDGE_ask_fins, (*edges)[0], &err);
    if (err || f.empty()) return E_FAIL;
    if (FAILED(JMOrderFinsFromStart(edges, f[0], chainA, nullptr))) chainA->Clear();
    const int mate = mateOf(f[0]);
    if (mate && mate != f[0])
        if (FAILED(JMOrderFinsFromStart(edges, mate, chainB, nullptr))) chainB->Clear();
    if (chainA->IsEmpty() && !chainB->IsEmpty()) std::swap(*chainA, *chainB);
    return chainA->IsEmpty() ? E_FAIL : S_OK;
}

HRESULT JMFloodFacesFromFace(int face, TAG_LIST* own, TAG_LIST* other, TAG_LIST* faces) {
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        int err = 0;
        const std::vector<int> loops = tags(GM_FACE_ask_loops, f, &err);
        if (err) return E_FAIL;
        for (int loop : loops) {
            const std::vector<int> fins = tags(GM_LOOP_ask_fins, loop, &err);
            if (err) return E_FAIL;
            for (int fin : fins) {
                if (own->Contains(fin)) continue;  // a wall
                if (other->Contains(fin)) return kLoopDoesNotSeparate;
                const int mate = mateOf(fin);
                if (!mate || mate == fin) return kSideEnclosesNothing;
                if (other->Contains(mate)) continue;
                const int next = finFace(mate);
                if (!next) return E_FAIL;
                if (!faces->Contains(next)) {
                    faces->Add(next);
                    stack.push_back(next);
                }
            }
        }
    }
    return S_OK;
}

HRESULT JMFloodFacesFromFins(TAG_LIST* own, TAG_LIST* other, TAG_LIST* faces) {
    if (!own || own->IsEmpty()) return E_FAIL;
    GM_tag_t loop = 0, face = 0;
    if (GM_FIN_ask_loop((*own)[0], &loop) || GM_LOOP_ask_face(loop, &face) || !face) return E_FAIL;
    faces->Add(face);
    return JMFloodFacesFromFace(face, own, other, faces);
}

HRESULT JMRemoveConnectedFaces(int face, TAG_LIST* loopEdges, TAG_LIST* faces) {
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        if (!faces->Contains(f)) continue;
        faces->Remove(f);
        int err = 0;
        const std::vector<int> edges = tags(GM_FACE_ask_edges, f, &err);
        if (err) return E_FAIL;
        for (int e : edges) {
            if (loopEdges->Contains(e)) continue;
            const std::vector<int> around = tags(GM_EDGE_ask_faces, e, &err);
            if (err) return E_FAIL;
            if (around.size() == 2 && around[0] == around[1]) return E_FAIL;
            for (int g : around)
                if (g != f) stack.push_back(g);
        }
    }
    return S_OK;
}

HRESULT JMGetFacesInsideEdgeLoop(TAG_LIST* loop, TAG_LIST* faces, bool reportAmbiguous) {
    if (!loop || !faces || loop->IsEmpty()) return E_FAIL;
    GM_tag_t body = 0;
    if (GM_EDGE_ask_body((*loop)[0], &body) != GM_ERR_OK) return E_FAIL;
    int nLoops = 0;
    GM_edge_loop_t* laminar = nullptr;
    if (GM_BODY_find_laminar_edges(body, &nLoops, &laminar) != GM_ERR_OK) return E_FAIL;
    std::vector<int> free;
    for (int i = 0; i < nLoops; ++i) {
        free.insert(free.end(), laminar[i].edges, laminar[i].edges + laminar[i].n_edges);
        GM_MEMORY_free(laminar[i].edges);
    }
    if (laminar) GM_MEMORY_free(laminar);
    if (free.empty()) return solidSearch(loop, faces, reportAmbiguous);
    // A sheet: every face not connected, across edges off the loop, to its free boundary.
    int err = 0;
    const std::vector<int> all = tags(GM_BODY_ask_faces, body, &err);
    if (err) return E_FAIL;
    TAG_LIST remaining((int)all.size(), all.data());
    for (int e : free) {
        if (loop->Contains(e)) continue;
        const std::vector<int> around = tags(GM_EDGE_ask_faces, e, &err);
        if (err) return E_FAIL;
        for (int f : around)
            if (FAILED(JMRemoveConnectedFaces(f, loop, &remaining))) return E_FAIL;
    }
    for (int i = 0; i < remaining.Count(); ++i)
        if (remaining[i]) faces->Add(remaining[i]);
    return S_OK;
}

HRESULT JMGetFacesInsideEdgeList(TAG_LIST* loop, TAG_LIST* faces, bool* singleClosedEdge, int featureVersion,
                                 int featureType, bool reportAmbiguous) {
    (void)featureVersion;
    if (!faces) return E_FAIL;
    faces->Clear();
    if (!loop || loop->IsEmpty()) return E_FAIL;
    int end1 = 0, end2 = 0;
    if (JMIsEdgeListOpen(loop, &end1, &end2)) return kOpenChain;
    bool single = false;
    if (FAILED(HasASinglePeriodicEdge(loop, &single))) {
        TB_REPORT(E_FAIL, "the loop could not be examined", "JMGetFacesInsideEdgeList");
        return E_FAIL;
    }
    if (singleClosedEdge) *singleClosedEdge = single;
    if (featureType == kFeatureTypeSurfaceByCurve && single) {
        const int edge = (*loop)[0];
        GM_logical_t planar = 0;
        if (int err = GM_EDGE_is_planar(edge, &planar, nullptr)) {
            TB_KERNEL_REPORT(err, "the edge could not be examined", "JMGetFacesInsideEdgeList");
            return E_FAIL;
        }
        if (planar) {
            int err = 0;
            const std::vector<int> around = tags(GM_EDGE_ask_faces, edge, &err);
            if (err) {
                TB_KERNEL_REPORT(err, "the edge's faces could not be listed", "JMGetFacesInsideEdgeList");
                return E_FAIL;
            }
            int chosen = 0;
            if (around.size() == 2)
                chosen = isPlaneFace(around[0]) ? around[0] : around[1];
            else if (around.size() == 1 && isPlaneFace(around[0]))
                chosen = around[0];
            if (chosen) {
                faces->Add(chosen);
                return S_OK;
            }
        }
    }
    return solidSearch(loop, faces, reportAmbiguous);
}

HRESULT JMCreateBodyFromFaceList(TAG_LIST* faces, bool removeNames, int* sheet) {
    if (!sheet) return E_POINTER;
    *sheet = 0;
    if (!faces || faces->IsEmpty()) return S_OK;
    std::vector<int> list;
    for (int i = 0; i < faces->Count(); ++i)
        if ((*faces)[i]) list.push_back((*faces)[i]);
    {
        tb::frame::KernelCallScope scope("JMCreateBodyFromFaceList");
        if (FuFaceMakeSheetBody((int)list.size(), list.data(), sheet) != GM_ERR_OK) {
            *sheet = 0;
            return S_OK;
        }
    }
    if (removeNames) {
        int err = 0;
        for (int f : tags(GM_BODY_ask_faces, *sheet, &err)) {
            const HRESULT hr = NmRemoveNames(f, 1);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

HRESULT JMMakePlaneSheet(const LoftPlaneRecord* plane, TAG_LIST* faces, int* sheet) {
    if (!plane || !faces || !sheet) return E_FAIL;
    const double* a = plane->direction1;
    const double* b = plane->direction2;
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0)) return E_FAIL;
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{plane->origin.x, plane->origin.y, plane->origin.z}};
    sf.basis_set.axis = GM_vector_t{{n[0] / len, n[1] / len, n[2] / len}};
    sf.basis_set.ref_direction = GM_vector_t{{a[0], a[1], a[2]}};
    int surf = 0;
    if (GM_PLANE_create(&sf, &surf) != GM_ERR_OK) return E_FAIL;
    GM_uvbox_t box{};
    const bool ok = GM_SURF_ask_uvbox(surf, &box) == GM_ERR_OK && GM_SURF_make_sheet_body(surf, box, sheet) == GM_ERR_OK;
    GM_ENTITY_delete(1, &surf);
    if (!ok) return E_FAIL;
    int err = 0;
    for (int f : tags(GM_BODY_ask_faces, *sheet, &err)) faces->Add(f);
    return S_OK;
}

int JMCountSingleFaceEdges(TAG_LIST* edges, int* edgeCount, int* singleFaceCount) {
    if (!edges || edges->IsEmpty()) return kEmptyEdgeList;
    *edgeCount = 0;
    *singleFaceCount = 0;
    for (int i = 0; i < edges->Count(); ++i) {
        if (!(*edges)[i]) continue;
        int n = 0;
        GM_tag_t* fins = nullptr;
        if (int err = GM_EDGE_ask_fins((*edges)[i], &n, &fins)) return err;
        if (fins) GM_MEMORY_free(fins);
        ++*edgeCount;
        if (n == 1) ++*singleFaceCount;
    }
    return GM_ERR_OK;
}

}  // namespace loft
