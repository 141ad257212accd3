// Sheet and cap forms of a section and the edge sets offered to the section
// setter: trimming the face sheet to the enclosed faces, the cap sheet of an
// end section, capping the ends of a set, the chain of a picked edge set off
// inner loops, and whether an edge set makes an open wire.
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftWires.h"

namespace {

// Cuts section sheets down to the faces their edge loop encloses, builds cap sheets and wires from
// sections, and sorts edge sets into chains and open wires. The trimming and cap code both pass a
// copy of the section's ordered edges to the enclosed-face search and work with the faces it
// returns. Capping a set trims each section in turn and then turns the inner ones, or all on
// request, into wires. Bodies handed out through a pointer belong to the caller.
constexpr unsigned long kThinFeatureType = 109;

TAG_LIST copyOf(const TAG_LIST& list) {
    TAG_LIST out;
    for (int i = 0; i < list.Count(); ++i) out.AddNoCheck(list[i]);
    return out;
}

// Whether a loop of a face through an edge of the chain is an inner one.
int chainOnInnerLoop(const TAG_LIST& chain, bool* inner) {
    *inner = false;
    for (int i = 0; i < chain.Count(); ++i) {
        std::vector<int> fins;
        if (int err = pf::EdgeAskFins(chain[i], fins)) return err;
        for (int fin : fins) {
            int loop = 0, type = 0;
            if (int err = pf::FinAskLoop(fin, &loop)) return err;
            // A fin without a loop says nothing about inner or outer, so it is passed over.
            if (!loop) continue;
            if (int err = pf::LoopAskType(loop, &type)) return err;
            if (type == GM_LOOP_type_inner || type == GM_LOOP_type_inner_singular) {
                *inner = true;
                return 0;
            }
        }
    }
    return 0;
}

}  // namespace

HRESULT JMLoftCrossSection::TrimFaceBodyToInsideFaces(bool* inside, unsigned long version, unsigned long type) {
    if (!faceSheetBody) return S_OK;
    TAG_LIST loop = copyOf(orderedEdges), enclosed;
    bool flag = inside ? *inside : false;
    const HRESULT found = loft::JMGetFacesInsideEdgeList(&loop, &enclosed, &flag, (int)version, (int)type, false);
    if (inside) *inside = flag;
    // A result of 1, or a thin feature whose flag came back set, ends here with the sheet
    // untrimmed.
    if (found == 1 || (type == kThinFeatureType && flag)) return found;
    // a failed search finds no face: keep the sheet as it is
    if (FAILED(found)) return found;
    bool before = false, after = false;
    // The start fin's sense is read before any face goes, because deleting faces can turn the
    // sheet over. The fin must therefore lie on a face that stays.
    if (!startFin || pf::FinIsPositive(startFin, &before)) return E_FAIL;
    std::vector<int> faces;
    if (pf::BodyAskFaces(faceSheetBody, faces)) return E_FAIL;
    for (int f : faces)
        if (!enclosed.Contains(f) && pf::FaceDeleteFromSheet(f)) return E_FAIL;
    if (pf::FinIsPositive(startFin, &after)) return E_FAIL;
    // A changed sense means the section now runs the other way, so it is reversed to keep its
    // direction.
    if (after != before) Reverse();
    return found;
}

HRESULT JMLoftCrossSection::MakeCapSheetBody(bool reverse, int* body) {
    if (!body) return E_POINTER;
    *body = 0;
    HRESULT hr = S_OK;
    if (faceSheetBody && orderedEdges.Count() > 0) {
        TAG_LIST loop = copyOf(orderedEdges), enclosed;
        bool single = false;
        hr = loft::JMGetFacesInsideEdgeList(&loop, &enclosed, &single, -1, 0, false);
        if (FAILED(hr)) return hr;
        std::vector<int> faces = pf::TagsOf(enclosed), capFaces;
        if (pf::KernelFaceMakeSheetBody(faces, body) || !*body || pf::BodyAskFaces(*body, capFaces)) {
            hr = E_FAIL;
        } else {
            // Token faces are carried over to the new sheet only when it has as many faces as were
            // enclosed. With one face just the first token moves to it; with several, each token
            // takes the first face that passes the tangency check, or keeps its old tag.
            if (capFaces.size() == faces.size() && tokenFaces.Count() > 0) {
                TAG_LIST moved;
                for (int i = 0; i < tokenFaces.Count(); ++i) {
                    int to = tokenFaces[i];
                    if (capFaces.size() == 1) {
                        if (i == 0) to = capFaces[0];
                    } else {
                        for (int f : capFaces)
                            if (CheckFaceVertexTangency(tokenFaces[i], f)) {
                                to = f;
                                break;
                            }
                    }
                    moved.AddNoCheck(to);
                }
                tokenFaces = moved;
            }
            if (reverse && pf::BodyReverseOrientation(*body)) hr = E_FAIL;
        }
    } else {
        if (pf::Copy(workingBody, body) || !*body || pf::SheetFitGeometry(*body) ||
            (reverse && pf::BodyReverseOrientation(*body)))
            hr = E_FAIL;
    }
    // A half-made body is deleted here, so on failure the caller gets 0 and has nothing to free.
    if (FAILED(hr) && *body) {
        pf::DeleteIfAlive(*body);
        *body = 0;
    }
    return hr;
}

HRESULT JMLoftCrossSections::CapEndsSections(bool all, int version, unsigned long type) {
    // Sections from 1 up to, but not including, this index become wires. With four sections that
    // is 1 and 2 in an open set, and 1, 2 and 3 in a closed one.
    const long lastInner = closed ? count : count - 1;
    bool inside = false;
    HRESULT hr = S_OK;
    for (long i = 0; i < count; ++i) {
        hr = sections[i].TrimFaceBodyToInsideFaces(&inside, (unsigned long)version, type);
        if ((i > 0 && i < lastInner) || all) {
            hr = sections[i].MakeWireBody(&inside, version, type);
            if (FAILED(hr)) {
                TB_REPORT(hr, "a section could not become a wire", "JMLoftCrossSections::CapEndsSections");
                return hr;
            }
        }
    }
    return hr;
}

namespace loft {

int GetValidEdges(TAG_LIST* edges, bool* changed, TAG_LIST* result) {
    TAG_LIST chain;
    pf::ExtractEdgeChain(edges, &chain, 1, McGetDistanceTolerance());
    // The loop test runs only while the input list still holds valid edges. A chain extracted with
    // none left behind is accepted without it.
    while (edges->ValidCount() > 0) {
        bool inner = false;
        if (int err = chainOnInnerLoop(chain, &inner)) {
            TB_KERNEL_REPORT(err, "the loops of a picked chain", "GetValidEdges");
            return err;
        }
        if (!inner) break;
        chain.Destroy();
        pf::ExtractEdgeChain(edges, &chain, 1, McGetDistanceTolerance());
        *changed = true;
    }
    result->AddList(chain, false);
    return 0;
}

// Returns 0 for both answers: an open set leaves its wire in the slot for the caller to own, a
// closed one leaves 0. A set that makes no wire returns 3.
int IsEdgeSetOpen(TAG_LIST* edges, int* slot) {
    *slot = 0;
    // the wire builder puts the wire's edges into its list: the caller's
    // edges stay as they were
    TAG_LIST work = copyOf(*edges);
    if (FAILED(QXMakeWireFromEdges(&work, nullptr, -1, slot, false, false, false, nullptr, nullptr, false, false)) ||
        !*slot) {
        TB_REPORT(E_FAIL, "the edges make no wire", "IsEdgeSetOpen");
        *slot = 0;
        return 3;
    }
    bool open = false;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(*slot, &open, &a, &b)) {
        TB_KERNEL_REPORT(err, "whether the wire is open", "IsEdgeSetOpen");
        return err;
    }
    if (!open) {
        pf::DeleteIfAlive(*slot);
        *slot = 0;
    }
    return 0;
}

}  // namespace loft
