// Faces inside an edge loop, and sheets from face lists.
#include "loft/FacesInsideLoop.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "loft/LoftVertexAttributes.h"

namespace loft {
namespace {

// Finds the faces an edge loop encloses and builds sheet bodies from face lists. The main search
// splits the loop into two chains of fins, one for each side, floods from face to face on each
// side until its own chain stops it, and takes the side with fewer faces. JMGetFacesInsideEdgeLoop
// treats a body with free edges differently: it drops the faces connected to the free boundary and
// keeps the rest. The flood needs the loop's edges listed in the order they join, because each fin
// is chosen by comparing it with the one before.
constexpr int kFeatureTypeSurfaceByCurve = 109;

// Start and end vertex of a fin in its own direction.
bool finEnds(int fin, int* start, int* end) {
    int edge = 0;
    bool positive = true;
    int v[2] = {0, 0};
    if (pf::FinAskEdge(fin, &edge) || pf::FinIsPositive(fin, &positive) || pf::EdgeAskVertices(edge, v))
        return false;
    *start = positive ? v[0] : v[1];
    *end = positive ? v[1] : v[0];
    return true;
}

// A failed kernel call gives 0, which the flood turns into E_FAIL.
int finFace(int fin) {
    int face = 0;
    return pf::FinAskFace(fin, &face) == GM_ERR_OK ? face : 0;
}

// The other fin of the fin's edge, or the fin itself for a laminar edge.
int mateOf(int fin) {
    int next = 0;
    return pf::FinAskNextOfEdge(fin, &next) == GM_ERR_OK ? next : 0;
}

bool isPlaneFace(int face) {
    int surf = 0;
    return pf::FaceAskSurface(face, &surf) == GM_ERR_OK && surf && pf::IsOfClass(surf, GM_CLASS_plane);
}

// Step 3 of the loop search: flood both sides of a loop on a solid.
HRESULT solidSearch(TAG_LIST* loop, TAG_LIST* faces, bool reportAmbiguous) {
    TAG_LIST a, b;
    if (FAILED(JMSplitLoopIntoFinChains(loop, &a, &b))) return E_FAIL;
    TAG_LIST fa, fb;
    HRESULT ra = JMFloodFacesFromFins(&a, &b, &fa);
    // An empty second chain means the loop has fins on one side only, so that side counts as
    // enclosing nothing instead of failing the search.
    HRESULT rb = b.IsEmpty() ? kSideEnclosesNothing : JMFloodFacesFromFins(&b, &a, &fb);
    // Only kSideEnclosesNothing lets the other side still win; another failure on either side ends
    // the search.
    for (HRESULT r : {ra, rb})
        if (FAILED(r) && r != kSideEnclosesNothing) return r;
    const bool okA = SUCCEEDED(ra), okB = SUCCEEDED(rb);
    if (!okA && !okB) return ra;
    // Equal face counts give no reason to prefer a side. Without reportAmbiguous the strict
    // comparison below settles the tie on the second side.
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

// Picks one fin for each edge so that all lie on the same side of the loop as startFin. The fins
// are appended as they are found, so a failure leaves a partial chain that the caller has to
// clear.
HRESULT JMOrderFinsFromStart(TAG_LIST* edges, int startFin, TAG_LIST* fins, TAG_LIST* allowed) {
    if (!edges || !fins || edges->Count() == 0) return E_FAIL;
    std::vector<int> first;
    if (pf::EdgeAskFins((*edges)[0], first) || std::find(first.begin(), first.end(), startFin) == first.end()) return E_FAIL;
    fins->AddNoCheck(startFin);
    int prev = startFin;
    for (int i = 1; i < edges->Count(); ++i) {
        std::vector<int> f;
        if (pf::EdgeAskFins((*edges)[i], f) || f.empty()) return E_FAIL;
        int pick = 0;
        // An edge with a single fin offers no choice, so its direction is not compared.
        if (f.size() == 1) {
            pick = f[0];
        } else if (allowed) {
            pick = allowed->Contains(f[0]) ? f[0] : f[1];
        } else {
            int ps = 0, pe = 0, s = 0, e = 0;
            if (!finEnds(prev, &ps, &pe) || !finEnds(f[0], &s, &e)) return E_FAIL;
            // Fins on one side run head to tail. If prev runs A to B, an f[0] running B to C is
            // taken since its start is prev's end; one running C to B fails both tests and f[1] is
            // taken. The second test serves lists that go round against the fins.
            pick = (s == pe || e == ps) ? f[0] : f[1];
        }
        if (!pick) return E_FAIL;
        fins->AddNoCheck(pick);
        prev = pick;
    }
    return S_OK;
}

// Starts one chain at each fin of the first edge. Success promises a filled chainA, while chainB
// may stay empty.
HRESULT JMSplitLoopIntoFinChains(TAG_LIST* edges, TAG_LIST* chainA, TAG_LIST* chainB) {
    if (!edges || !chainA || !chainB || edges->Count() == 0) return E_FAIL;
    std::vector<int> f;
    if (pf::EdgeAskFins((*edges)[0], f) || f.empty()) return E_FAIL;
    // Clearing removes the partial chain, so an empty list reliably means that this side could not
    // be followed.
    if (FAILED(JMOrderFinsFromStart(edges, f[0], chainA, nullptr))) chainA->Clear();
    const int mate = mateOf(f[0]);
    if (mate && mate != f[0])
        if (FAILED(JMOrderFinsFromStart(edges, mate, chainB, nullptr))) chainB->Clear();
    // The swap keeps the promise that a lone chain is in chainA, which solidSearch floods without
    // testing it for empty.
    if (chainA->IsEmpty() && !chainB->IsEmpty()) std::swap(*chainA, *chainB);
    return chainA->IsEmpty() ? E_FAIL : S_OK;
}

// Depth-first walk with an explicit stack. The faces list doubles as the record of visited faces,
// so the caller must add the start face first, and a face already listed is not entered again.
HRESULT JMFloodFacesFromFace(int face, TAG_LIST* own, TAG_LIST* other, TAG_LIST* faces) {
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        std::vector<int> loops;
        if (pf::FaceAskLoops(f, loops)) return E_FAIL;
        for (int loop : loops) {
            std::vector<int> fins;
            if (pf::LoopAskFins(loop, fins)) return E_FAIL;
            for (int fin : fins) {
                if (own->Contains(fin)) continue;  // a wall
                // Meeting the other side's fin from inside means there is a way round the loop.
                if (other->Contains(fin)) return kLoopDoesNotSeparate;
                const int mate = mateOf(fin);
                // The flood ran into a free edge, so this side is not closed off by the loop.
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

// Any fin of the chain would lead to this side; the first one supplies the start face, which is
// added here because the flood adds only the neighbours it reaches.
HRESULT JMFloodFacesFromFins(TAG_LIST* own, TAG_LIST* other, TAG_LIST* faces) {
    if (!own || own->IsEmpty()) return E_FAIL;
    int loop = 0, face = 0;
    if (pf::FinAskLoop((*own)[0], &loop) || pf::LoopAskFace(loop, &face) || !face) return E_FAIL;
    faces->Add(face);
    return JMFloodFacesFromFace(face, own, other, faces);
}

// Removes the given face and all faces reachable from it without crossing a loop edge. The list
// itself marks what is still to be visited.
HRESULT JMRemoveConnectedFaces(int face, TAG_LIST* loopEdges, TAG_LIST* faces) {
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        // Faces are pushed without a check, so one may come up twice; the second time it is
        // already gone and is skipped, which also ends the walk.
        if (!faces->Contains(f)) continue;
        faces->Remove(f);
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges)) return E_FAIL;
        for (int e : edges) {
            if (loopEdges->Contains(e)) continue;
            std::vector<int> around;
            if (pf::EdgeAskFaces(e, around)) return E_FAIL;
            if (around.size() == 2 && around[0] == around[1]) return E_FAIL;
            for (int g : around)
                if (g != f) stack.push_back(g);
        }
    }
    return S_OK;
}

// Takes the body from the loop's first edge, so all edges must belong to that body. Found faces
// are appended to the list without clearing it.
HRESULT JMGetFacesInsideEdgeLoop(TAG_LIST* loop, TAG_LIST* faces, bool reportAmbiguous) {
    if (!loop || !faces || loop->IsEmpty()) return E_FAIL;
    int body = 0;
    if (pf::EdgeAskBody((*loop)[0], &body) != GM_ERR_OK) return E_FAIL;
    std::vector<int> free;
    if (pf::BodyFindLaminarEdges(body, free) != GM_ERR_OK) return E_FAIL;
    if (free.empty()) return solidSearch(loop, faces, reportAmbiguous);
    // A sheet: every face not connected, across edges off the loop, to its free boundary.
    std::vector<int> all;
    if (pf::BodyAskFaces(body, all)) return E_FAIL;
    TAG_LIST remaining((int)all.size(), all.data());
    for (int e : free) {
        // A loop edge on the free boundary does not mark its face as outside. If the loop is the
        // whole free boundary, nothing is removed and every face is returned.
        if (loop->Contains(e)) continue;
        std::vector<int> around;
        if (pf::EdgeAskFaces(e, around)) return E_FAIL;
        for (int f : around)
            if (FAILED(JMRemoveConnectedFaces(f, loop, &remaining))) return E_FAIL;
    }
    for (int i = 0; i < remaining.Count(); ++i)
        if (remaining[i]) faces->Add(remaining[i]);
    return S_OK;
}

// Clears the list, refuses open chains and then floods both sides, even on a sheet. A lone planar
// closed edge of a surface-by-curve feature can take a shortcut to a neighbouring face.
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
        if (int err = pf::EdgeIsPlanar(edge, &planar)) {
            TB_KERNEL_REPORT(err, "the edge could not be examined", "JMGetFacesInsideEdgeList");
            return E_FAIL;
        }
        if (planar) {
            std::vector<int> around;
            if (int err = pf::EdgeAskFaces(edge, around)) {
                TB_KERNEL_REPORT(err, "the edge's faces could not be listed", "JMGetFacesInsideEdgeList");
                return E_FAIL;
            }
            int chosen = 0;
            if (around.size() == 2)
                chosen = isPlaneFace(around[0]) ? around[0] : around[1];
            else if (around.size() == 1 && isPlaneFace(around[0]))
                chosen = around[0];
            // With no face chosen, the ordinary flood below still decides.
            if (chosen) {
                faces->Add(chosen);
                return S_OK;
            }
        }
    }
    return solidSearch(loop, faces, reportAmbiguous);
}

// An empty list and a refused sheet both return S_OK with *sheet at 0, so callers must test the
// sheet as well as the result.
HRESULT JMCreateBodyFromFaceList(TAG_LIST* faces, bool removeNames, int* sheet) {
    if (!sheet) return E_POINTER;
    *sheet = 0;
    if (!faces || faces->IsEmpty()) return S_OK;
    std::vector<int> list;
    for (int i = 0; i < faces->Count(); ++i)
        if ((*faces)[i]) list.push_back((*faces)[i]);
    {
        tb::frame::KernelCallScope scope("JMCreateBodyFromFaceList");
        if (pf::FaceMakeSheetBody(list, sheet) != GM_ERR_OK) {
            *sheet = 0;
            return S_OK;
        }
    }
    if (removeNames) {
        std::vector<int> sheetFaces;
        pf::BodyAskFaces(*sheet, sheetFaces);
        for (int f : sheetFaces) {
            const HRESULT hr = pf::RemoveNames(f, 1);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

// The normal is direction1 x direction2: (1,0,0) and (0,1,0) give (0,0,1). The new sheet goes to
// the caller and its faces are appended to the list.
HRESULT JMMakePlaneSheet(const LoftPlaneRecord* plane, TAG_LIST* faces, int* sheet) {
    if (!plane || !faces || !sheet) return E_FAIL;
    const double* a = plane->direction1;
    const double* b = plane->direction2;
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Parallel or zero directions have no normal; written this way, the test also rejects NaN.
    if (!(len > 0)) return E_FAIL;
    const tagGUnitVector normal{n[0] / len, n[1] / len, n[2] / len};
    // Only the normal is scaled to unit length; direction1 is passed on as it is.
    const tagGUnitVector xDirection{a[0], a[1], a[2]};
    int surf = 0;
    if (pf::PlaneCreate(plane->origin, normal, xDirection, &surf) != GM_ERR_OK) return E_FAIL;
    GM_uvbox_t box{};
    const bool ok = pf::SurfAskUvbox(surf, &box) == GM_ERR_OK && pf::SurfMakeSheetBody(surf, box, sheet) == GM_ERR_OK;
    pf::Delete(surf);
    if (!ok) return E_FAIL;
    std::vector<int> sheetFaces;
    pf::BodyAskFaces(*sheet, sheetFaces);
    for (int f : sheetFaces) faces->Add(f);
    return S_OK;
}

// Zero entries are not counted. Equal counts mean that every edge has just one fin. An empty list
// returns before the two counts are written.
int JMCountSingleFaceEdges(TAG_LIST* edges, int* edgeCount, int* singleFaceCount) {
    if (!edges || edges->IsEmpty()) return kEmptyEdgeList;
    *edgeCount = 0;
    *singleFaceCount = 0;
    for (int i = 0; i < edges->Count(); ++i) {
        if (!(*edges)[i]) continue;
        std::vector<int> fins;
        if (int err = pf::EdgeAskFins((*edges)[i], fins)) return err;
        ++*edgeCount;
        if (fins.size() == 1) ++*singleFaceCount;
    }
    return GM_ERR_OK;
}

}  // namespace loft
