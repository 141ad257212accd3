// A loft section from picked entities: one vertex gives a point section;
// wireframe edges, edges of several bodies, an open chain or (for a
// one-section loft) one periodic edge give a wire; a closed loop of face
// edges gives a sheet of the faces it encloses (the alternate body) with the
// wire of the loop as the working body.
#include <algorithm>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformSheets.h"
#include "frame/TokenAttributes.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftQueries.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/LoftWires.h"

namespace {

// Turns picked entities into the working body of a section and, for a closed loop of face edges,
// also into a sheet of the enclosed faces. SetCrossSection resets the section and sorts the pick:
// point and wire bodies go to the overload that takes a body, a loop to MakeFaceLoopSection. There
// temporary attributes, set before the sheet is made, lead from the picked faces and edges to
// their copies. The copied edges are then ordered and give the fins, the working wire and the
// start points, in that order.
constexpr const char* kWhere = "JMLoftCrossSection::SetCrossSection";
constexpr unsigned long kOneSectionLoft = 109;
constexpr const char* kSectionSheetLabel = "loftSection";
constexpr int kSheetCountError = 3;  // the kernel error a sheet count other than one counts as
constexpr double kMakeWireTolerance = 1e-5;

// Hands the same code back, so that a caller can report and return in one statement.
HRESULT failed(HRESULT hr, const char* what) {
    TB_REPORT(hr, what, kWhere);
    return hr;
}

// The kernel's error number goes into the report only; the caller sees E_FAIL.
HRESULT kernelFailed(int err, const char* what) {
    TB_KERNEL_REPORT(err, what, kWhere);
    return E_FAIL;
}

// A wire of the edges without names.
HRESULT wireOf(TAG_LIST* edges, int* wire) {
    return QXMakeWireFromEdges(edges, nullptr, -1, wire, false, false, true, nullptr, nullptr, false, false);
}

}  // namespace

HRESULT JMLoftCrossSection::SetCrossSection(TAG_LIST* entities, unsigned long version, unsigned long featureType,
                                            int collectAdjacentFaces) {
    // A null list leaves the section as it was, while an empty one clears it and then fails.
    if (!entities) return S_OK;
    Clear();
    // The lists and fins hold tags of the former sheet and would mix with those of the new one.
    faceTokens.Destroy();
    tokenFaces.Destroy();
    loopFins.Destroy();
    innerFin = startFin = 0;
    originVertex = faceBodyOriginVertex = 0;
    if (entities->Count() == 0) return failed(E_FAIL, "no entity was picked for the section");
    // Zero tags are dropped first, so that a vertex picked beside an empty entry still counts as a
    // lone vertex.
    std::vector<int> valid;
    for (int i = 0; i < entities->Count(); ++i)
        if ((*entities)[i]) valid.push_back((*entities)[i]);
    // one vertex: a point section
    if (valid.size() == 1 && pf::IsOfClass(valid[0], GM_CLASS_vertex)) {
        tagGPosition at{};
        int point = 0, body = 0;
        if (int err = pf::VertexPosition(valid[0], &at)) return kernelFailed(err, "the position of the vertex");
        if (int err = pf::PointCreate(at, &point)) return kernelFailed(err, "a point at the vertex");
        // The point is deleted here only when no body could be made from it; otherwise the body
        // goes on to the overload.
        if (int err = pf::PointMakeMinimumBody(point, &body)) {
            pf::DeleteIfAlive(point);
            return kernelFailed(err, "a point body at the vertex");
        }
        return SetCrossSection(body, 0, version, featureType);
    }
    TAG_LIST edges;
    int wireframe = 0;
    for (int e : valid) {
        // Other entities, such as a vertex picked along with edges, are passed over without an
        // error.
        if (!pf::IsOfClass(e, GM_CLASS_edge)) continue;
        edges.Add(e);
        int fin = 0;
        // An edge without a fin bounds no face. Four such edges out of four make a wire at once;
        // three out of four leave the choice to the tests below.
        if (pf::EdgeAskFirstFin(e, &fin) || !fin) ++wireframe;
    }
    if (edges.Count() == 0) return failed(E_FAIL, "the section has neither a vertex nor edges");
    bool makeWire = wireframe == edges.Count();
    if (!makeWire) {
        bool single = false;
        const HRESULT hr = loft::HasASinglePeriodicEdge(&edges, &single);
        if (FAILED(hr)) return failed(hr, "whether the section is one periodic edge");
        // Edges of several bodies cannot bound faces of one sheet. A single periodic edge becomes
        // a wire for the one-section loft alone; other features go on to the closed loop.
        makeWire = (featureType == kOneSectionLoft && single) || loft::AreEntitiesOnSeveralBodies(edges);
    }
    int wire = 0;
    if (!makeWire) {
        // an open chain of face edges is a wire too
        // (the wire maker hands back its own edges in the list)
        int trial = 0;
        TAG_LIST copy(edges);
        HRESULT hr = wireOf(&copy, &trial);
        if (FAILED(hr)) return failed(hr, "a wire of the section edges");
        bool open = false;
        if (int err = pf::WireIsOpen(trial, &open, nullptr, nullptr)) {
            pf::DeleteIfAlive(trial);
            return kernelFailed(err, "whether the section wire is open");
        }
        // An open trial wire already is the result and is kept. A closed one served only for the
        // question, since the face loop makes its own wire from the sheet's edges.
        if (open)
            wire = trial;
        else
            pf::DeleteIfAlive(trial);
    } else {
        TAG_LIST copy(edges);
        const HRESULT hr = wireOf(&copy, &wire);
        if (FAILED(hr)) return failed(hr, "a wire of the section edges");
    }
    if (wire) {
        const HRESULT hr = SetCrossSection(wire, 0, version, featureType);
        pf::DebugCheckBody(workingBody, "scs_edges.kxt");
        if (FAILED(hr)) Clear();
        return hr;
    }

    // ---- a closed loop of face edges: the sheet of the faces it encloses ----
    const HRESULT hr = MakeFaceLoopSection(&edges, version, featureType, collectAdjacentFaces);
    pf::DebugCheckBody(workingBody, "scs_edges.kxt");
    // MakeFaceLoopSection returns in the middle of its work on an error, so the lists it may have
    // half filled are emptied here.
    if (FAILED(hr)) {
        Clear();
        faceTokens.Destroy();
        tokenFaces.Destroy();
        loopFins.Destroy();
    }
    return hr;
}

HRESULT JMLoftCrossSection::MakeFaceLoopSection(TAG_LIST* edges, unsigned long version, unsigned long featureType,
                                                int collectAdjacentFaces) {
    // The extraction takes the chain's edges out of rest, so whatever remains was picked but is
    // not part of the loop.
    TAG_LIST rest(*edges), chain;
    if (pf::ExtractEdgeChain(&rest, &chain, 1, McGetDistanceTolerance()) < 1)
        return failed(E_FAIL, "no chain among the section edges");
    // Remembered because with left-over edges the enclosed faces may need a second search, on the
    // finished sheet.
    bool skipped = rest.Count() > 0;
    const int markDef = pf::GetAttdef(pf::Attdef::Mark);
    int tokenDef = 0;
    if (!markDef || !JMMonikerTableGetAttribDef(&tokenDef) || !tokenDef)
        return failed(E_FAIL, "the temporary attribute definitions are missing");
    // the enclosed faces, and with them the faces along the loop when asked
    TAG_LIST faces, enclosed;
    bool singleClosed = false;
    TAG_LIST loop(chain);
    // A failure is not final here: the enclosed faces are left out, and the sheet is made from the
    // faces that collectAdjacentFaces adds.
    if (SUCCEEDED(loft::JMGetFacesInsideEdgeList(&loop, &enclosed, &singleClosed, (int)version, (int)featureType,
                                                 false)))
        faces.AddList(enclosed);
    for (int i = 0; i < chain.Count(); ++i) {
        int attrib = 0;
        // The mark must be on the edge before the sheet is made, because the copied edge is later
        // recognised by it.
        if (int err = pf::MarkEntity(chain[i], markDef, &attrib)) return kernelFailed(err, "a mark on a loop edge");
        if (collectAdjacentFaces) {
            std::vector<int> own;
            if (int err = pf::EdgeAskFaces(chain[i], own)) return kernelFailed(err, "the faces of a loop edge");
            for (int f : own) faces.Add(f);
        }
    }
    for (int i = 0; i < enclosed.Count(); ++i) {
        int attrib = 0;
        if (int err = pf::MarkEntity(enclosed[i], tokenDef, &attrib))
            return kernelFailed(err, "a token on an enclosed face");
        // The face's own tag is stored in the token, so that its copy in the sheet can be traced
        // back to it.
        if (int err = pf::AttribSetInts(attrib, 0, {enclosed[i], 0}))
            return kernelFailed(err, "a token on an enclosed face");
    }
    int sheet = 0;
    int err = GM_ERR_OK;
    if (featureType == kOneSectionLoft) {
        std::vector<int> sheets;
        err = pf::FaceMakeSheetBodies(kSectionSheetLabel, pf::TagsOf(faces), sheets);
        // The section holds exactly one sheet. With none or several, all are deleted and the case
        // joins the kernel errors below.
        if (err == GM_ERR_OK && sheets.size() != 1) {
            pf::DeleteEntities(sheets);
            err = kSheetCountError;
        }
        if (err == GM_ERR_OK) sheet = sheets[0];
    } else {
        err = pf::KernelFaceMakeSheetBody(pf::TagsOf(faces), &sheet);
    }
    bool cleaned = false;
    if (err == GM_ERR_OK) {
        // Stored before the sheet is processed, so that after a failure it belongs to the section
        // and not just to a local variable.
        faceSheetBody = sheet;
        err = pf::ProcessSheetBody(sheet, &cleaned);
    }
    // The marks and tokens sit on the user's own faces and edges, so they are taken off before the
    // error is returned.
    if (err) {
        for (int i = 0; i < enclosed.Count(); ++i) pf::DeleteAttribs(enclosed[i], tokenDef);
        for (int i = 0; i < chain.Count(); ++i) pf::DeleteAttribs(chain[i], markDef);
        return kernelFailed(err, "the sheet of the enclosed faces");
    }
    if (cleaned) skipped = true;  // the sheet changed: look for its enclosed faces again
    // the copies of the enclosed faces, known by their tokens
    std::vector<int> sheetFaces, sheetEdges;
    if (int err = pf::BodyAskFaces(sheet, sheetFaces)) return kernelFailed(err, "the faces of the section sheet");
    for (int f : sheetFaces) {
        int token = 0, source = 0;
        // A face without a token came in as a neighbour of the loop, not as an enclosed face.
        if (JMAttributeHasTokenAttribute(f, &token, &source) != 0) continue;
        // The two lists grow together: if face 210 was copied as 871, both tags stand at the same
        // index, 210 in faceTokens and 871 in tokenFaces.
        faceTokens.AddNoCheck(source);
        tokenFaces.AddNoCheck(f);
        if (!keepCopyTokens) pf::DeleteAttribs(f, tokenDef);
    }
    for (int i = 0; i < enclosed.Count(); ++i) pf::DeleteAttribs(enclosed[i], tokenDef);
    // the copies of the loop edges carry its marks
    if (int err = pf::BodyAskEdges(sheet, sheetEdges)) return kernelFailed(err, "the edges of the section sheet");
    TAG_LIST marked;
    for (int e : sheetEdges) {
        bool has = false;
        // The marks tell which sheet edges belong to the loop but not their order, which the chain
        // extraction below restores. Each is removed as soon as it has been read.
        if (pf::EntityHasAttribute(e, markDef, &has) == GM_ERR_OK && has) {
            marked.Add(e);
            pf::DeleteAttribs(e, markDef);
        }
    }
    for (int i = 0; i < chain.Count(); ++i) pf::DeleteAttribs(chain[i], markDef);
    orderedEdges.Destroy();
    if (pf::ExtractEdgeChain(&marked, &orderedEdges, 1, McGetDistanceTolerance()) < 1)
        return failed(E_FAIL, "the loop edges were not found on the section sheet");
    // Searched again only when no copy carried a token and the edges or the sheet differ from the
    // pick. A loop that encloses nothing on the sheet is refused with a code of its own.
    if (skipped && tokenFaces.Count() == 0) {
        TAG_LIST again(orderedEdges), found;
        if (FAILED(loft::JMGetFacesInsideEdgeList(&again, &found, &singleClosed, (int)version, (int)featureType, false)))
            return failed(loft::kLoopDoesNotSeparate, "the enclosed faces were not found on the section sheet");
    }
    // the loop is walked from a fin on an enclosed face
    int fin = 0, face = 0, next = 0;
    if (int err = pf::EdgeAskFirstFin(orderedEdges[0], &fin)) return kernelFailed(err, "the fins of the first edge");
    innerFin = startFin = fin;
    if (int err = pf::FinAskFace(fin, &face)) return kernelFailed(err, "the face of the first fin");
    if (int err = pf::FinAskNextOfEdge(fin, &next)) return kernelFailed(err, "the other fin of the first edge");
    // startFin goes to the enclosed face and innerFin to the other side. With fin 31 on an
    // enclosed face and 32 on its neighbour, the result is start 31 and inner 32, whichever the
    // kernel returns first.
    if (!tokenFaces.Contains(face))
        startFin = next ? next : fin;
    else
        innerFin = next ? next : fin;
    TAG_LIST ordered(orderedEdges);
    // The order may fail from this side of the edge, so one more try starts from the opposite fin.
    // Both fin members then move there, and the partial list of the first try is dropped.
    if (FAILED(loft::JMOrderFinsFromStart(&ordered, startFin, &loopFins, nullptr))) {
        int other = 0;
        pf::FinAskNextOfEdge(startFin, &other);
        startFin = innerFin = other;
        loopFins.Destroy();
        TAG_LIST retry(orderedEdges);
        const HRESULT hr = loft::JMOrderFinsFromStart(&retry, startFin, &loopFins, nullptr);
        if (FAILED(hr)) return failed(hr, "the fins of the section loop");
    }
    // the working body: a wire of the loop
    GM_EDGE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.allow_disjoint = 0;
    // General bodies are allowed here, unlike in the section checks of the query code, so the two
    // sets of options are not interchangeable.
    options.allow_general = 1;
    options.option3 = 1;
    options.tolerance = kMakeWireTolerance;
    const std::vector<int> loopEdges = pf::TagsOf(orderedEdges);
    if (pf::DebugFlag(5)) pf::JournalMakeWireInputs(loopEdges, options, "loftsecwire");
    if (int err = pf::EdgeMakeWireBody(loopEdges, options, &workingBody)) return kernelFailed(err, "the section wire");
    pf::DebugCheckBody(workingBody, "aftermakewirebody.kxt");
    int first = 0;
    if (int err = pf::BodyAskFirstEdge(workingBody, &first)) return kernelFailed(err, "the first edge of the wire");
    // The first edge sets the direction for the whole wire, before the start and plane points are
    // computed.
    if (int err = pf::EdgePropagateOrientation(first)) return kernelFailed(err, "the orientation of the wire");
    pf::DebugCheckBody(workingBody, "afteredgeproporient.kxt");
    if (!ComputeStartPoint(&startPoint) || !ComputePlanePoint(&planePoint))
        return failed(E_FAIL, "the start and plane points of the section");
    // Needs startPoint from the step above; the same point is then looked up on the sheet. Finding
    // no vertex there is not an error and leaves the origin at 0.
    if (int err = JMGetVertexOnBody(workingBody, &startPoint, &originVertex, nullptr))
        return kernelFailed(err, "the origin of the section wire");
    if (int err = JMGetVertexOnBody(faceSheetBody, &startPoint, &faceBodyOriginVertex, nullptr))
        return kernelFailed(err, "the origin of the section sheet");
    // Three outcomes are kept apart: a negative code is an error, S_OK means periodic and S_FALSE
    // not.
    const HRESULT periodic = JMIsCrossSectionPeriodic(workingBody);
    if (FAILED(periodic)) return failed(E_FAIL, "whether the section is periodic");
    singlePeriodicEdge = periodic == S_OK ? 1 : 0;
    TAG_LIST wireEdges;
    std::vector<int> all;
    if (int err = pf::BodyAskEdges(workingBody, all)) return kernelFailed(err, "the edges of the section wire");
    for (int e : all) wireEdges.Add(e);
    int end1 = 0, end2 = 0;
    // Here the helper's result is a plain truth value, nonzero for open, so it is inverted for
    // closed.
    closed = JMIsEdgeListOpen(&wireEdges, &end1, &end2) ? 0 : 1;
    return S_OK;
}
