// The groove weld bead pipeline and the bead entry the recompute calls.
#include <algorithm>
#include <cmath>

#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBeadHelpers.h"
#include "weld/GrooveBeadStages.h"

namespace weld {

namespace {

// A positive count with a null array counts as absent, just like a zero or negative count, so
// later code can take a and n at face value.
bool Given(int n, const int* a) { return n > 0 && a; }

constexpr double kGrooveSamePoint = 1e-8;  // vertices closer than this are one

// Everything one run of the pipeline holds: the working arrays, the sheets,
// the bead until it is handed out, and the marks on both members. Whatever
// is still held is released on every exit.
struct GroovePipelineState {
    // cp and cq stay empty until a side is worked out when the caller gives no counterpart; the
    // others are filled by Mark before any stage runs.
    std::vector<int> second, first, p, q, cp, cq;
    GrooveMemberAnalysis analysis;
    int firstSheet = 0, secondSheet = 0, bead = 0;
    std::vector<int> pSheets, qSheets;
    int members[2] = {0, 0};
    // Set only once the bead's tag has been written to the caller; until then the destructor
    // treats the bead as one more body to delete.
    bool handedOut = false;

    GroovePipelineState() = default;
    GroovePipelineState(const GroovePipelineState&) = delete;
    GroovePipelineState& operator=(const GroovePipelineState&) = delete;
    // A sheet can carry the same tag as the bead, so leaving the bead out of the list is not
    // enough. With firstSheet and bead both 40 and the bead handed out, the test in the loop also
    // skips the 40 that came in as firstSheet.
    ~GroovePipelineState() {
        std::vector<int> made = {analysis.sheet, firstSheet, secondSheet};
        made.insert(made.end(), pSheets.begin(), pSheets.end());
        made.insert(made.end(), qSheets.begin(), qSheets.end());
        if (!handedOut) made.push_back(bead);
        for (int body : made)
            if (body && (!handedOut || body != bead)) pf::DeleteIfAlive(body);
        for (int m : members)
            if (m) pf::ReleaseCopyLabels(m);
    }

    // Copies of the inputs, every entity marked with its own tag.
    int Mark(const int* from, int n, std::vector<int>& to) {
        // A label that fails part-way leaves the earlier ones set; they go when the destructor
        // releases the labels of the member bodies.
        to.assign(from, from + n);
        for (int e : to)
            if (int err = pf::CopyLabel(e, e)) return err;
        return 0;
    }
};

// Posts the token and hands back the code, so a stage can fail in one return statement. The token
// ends up in the feature error, the code only tells the caller that the run failed.
int Fail(GrooveBeadStatus* status, int token, int code) {
    status->token = token;
    return code;
}

// The Q side carried onto the first member's sheet along one direction: away
// from the face beyond the first P edge, square to that edge at the start.
// With one planar face beyond P, two or more Q edges and a Q start vertex the
// Q edges are swept along it into a sheet that is imprinted; otherwise the
// working Q edges are imprinted along it. 0, or the status token to post.
int JMCarryQAlongDirection(int firstSheet, const std::vector<int>& secondIn, const std::vector<int>& pIn,
                           const std::vector<int>& qIn, const std::vector<int>& q, const std::vector<int>& beyondP,
                           int start, int qStart, double tolerance, std::vector<int>& cq) {
    int beyond = 0;
    // Only the first P edge decides the direction, so the order of pIn matters here.
    if (JMFaceAcrossEdgeOutsideSet(pIn.front(), secondIn, &beyond) != 0 || !beyond) return kGrooveStatusQProjection;
    // the input P edge's own vertex where the start is
    int v[2] = {0, 0}, at = 0;
    if (pf::EdgeAskVertices(pIn.front(), v) != 0) return kGrooveStatusQProjection;
    // Compared by position and not by tag, because start has been through the analysis and the set
    // back by pointer and may no longer be a vertex of the input edge. If neither vertex is within
    // 1e-8, at stays 0.
    for (int x : v)
        if (x && start && JMVertexDistance(x, start) <= kGrooveSamePoint) at = x;
    tagGUnitVector into{};
    if (pf::EdgeDirectionOnFace(beyond, pIn.front(), at, &into) != 0) return kGrooveStatusQProjection;
    // The kernel's direction points into the face beyond P, so it is negated: into (0, 0, 1) gives
    // a carry along (0, 0, -1).
    const tagGVector direction{-into.x, -into.y, -into.z};
    std::vector<int> faces;
    // Zeros and repeats are dropped so that the size counts distinct faces: {7, 0, 7} becomes {7}
    // and can take the sweep below.
    for (int f : beyondP)
        if (f && std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    // The sweep works on the input Q edges, the imprint below on the working ones. A failed sweep
    // is final and does not fall back to the imprint; its token differs, so the two cases can be
    // told apart.
    if (faces.size() == 1 && pf::IsPlanarFace(faces.front()) && qIn.size() >= 2 && qStart) {
        if (JMSweepChainIntoSheet(firstSheet, qIn, qStart, direction, tolerance, cq) != 0 || cq.empty())
            return kGrooveStatusQNeighbour;
        return 0;
    }
    if (JMImprintChainAlongVector(firstSheet, q, direction, tolerance, cq) != 0 || cq.empty())
        return kGrooveStatusQProjection;
    return 0;
}

}  // namespace

// Builds a counterpart chain on the first member's sheet for each of P and Q, trims the sheet
// between them, closes the sides and sews everything to the second member's sheet. cp and cq may
// be absent. *options is working storage too: the side kinds can be adjusted and the tolerance
// relaxed, and the caller sees both. *body stays 0 unless the whole run succeeds.
int JMWeldGrooveBead(int nSecond, const int* second, int nFirst, const int* first, int nP, const int* p, int nQ,
                     const int* q, int nCP, const int* cp, int nCQ, const int* cq, GrooveBeadOptions* options,
                     int* body, GM_TOPOL_track_r_t* tracking, GrooveBeadStatus* status) {
    if (!Given(nSecond, second) || !Given(nFirst, first) || !Given(nP, p) || !Given(nQ, q) || !options || !body ||
        !tracking || !status)
        return kGrooveMissingArgument;
    *body = 0;
    // The tags as given, kept apart from the working arrays in s, which the stages may change; the
    // grouping at the end needs the originals.
    const std::vector<int> firstIn(first, first + nFirst), secondIn(second, second + nSecond), pIn(p, p + nP),
        qIn(q, q + nQ);
    // Both connectivity checks leave before *status is cleared, so on these exits only its token
    // is written.
    if (!JMFacesAreConnected(firstIn)) return Fail(status, kGrooveStatusFirstFacesApart, kGrooveMissingArgument);
    if (!JMFacesAreConnected(secondIn)) return Fail(status, kGrooveStatusSecondFacesApart, kGrooveMissingArgument);
    *status = GrooveBeadStatus{};

    GroovePipelineState s;
    // Asked before the first label is set, so that a failing Mark can still be undone. Only the
    // first face of each side is asked, so the faces of one side have to belong to one body.
    if (int err = pf::FaceAskBody(first[0], &s.members[0])) return err;
    if (int err = pf::FaceAskBody(second[0], &s.members[1])) return err;
    const bool cpGiven = Given(nCP, cp), cqGiven = Given(nCQ, cq);
    int err = s.Mark(second, nSecond, s.second);
    if (!err) err = s.Mark(first, nFirst, s.first);
    if (!err) err = s.Mark(p, nP, s.p);
    if (!err) err = s.Mark(q, nQ, s.q);
    if (!err && cpGiven) err = s.Mark(cp, nCP, s.cp);
    if (!err && cqGiven) err = s.Mark(cq, nCQ, s.cq);
    if (err) return err;

    // the analysis checks a side only when its counterpart is to be made
    const int pKind = options->pSideKind, qKind = options->qSideKind;
    // Only this copy loses the kinds. The options keep them, because a given chain is still
    // trimmed further down when its side is by projection.
    GrooveBeadOptions analysed = *options;
    if (cpGiven) analysed.pSideKind = 0;
    if (cqGiven) analysed.qSideKind = 0;
    int start = options->startVertex;
    GrooveMemberAnalysis& a = s.analysis;
    if ((err = JMAnalyseGrooveMember(s.first, s.second, s.p, s.q, &start, analysed, a, status))) return err;
    // A copy, since the trimming of the sheet may change it; the hole filling afterwards goes by
    // the changed value.
    bool open = a.open;

    if ((err = JMPrepareFirstMemberSheet(s.first, &s.firstSheet, s.cp, s.cq, a.beyondP, a.beyondQ))) return err;

    int cpNear = 0, cpFar = 0, cqNear = 0, cqFar = 0;
    if (open) {
        // The near and far edges are found before the set back, which may move start and a.qStart,
        // the vertices they are measured from. They stay 0 for a side without a given counterpart.
        if (cpGiven && (err = JMChainEndEdges(s.cp, start, &cpNear, &cpFar))) return err;
        if (cqGiven && (err = JMChainEndEdges(s.cq, a.qStart, &cqNear, &cqFar))) return err;
        // Passes the code on and posts a token for two cases: a setback that is too long gets the
        // token of its own end, and a code in the range from PProjection to QNeighbour is itself
        // the token. The range test relies on those status values staying contiguous.
        const auto setBack = [&](int* v, int* w, std::vector<int>& boundary, int cpEdge, int cqEdge, double distance,
                                 int tooLong) {
            const int code = JMSetBackBeadEnd(a.sheet, s.second, s.p, s.q, v, w, boundary, s.firstSheet, cpEdge,
                                              cqEdge, pKind, qKind, distance, options->tolerance);
            if (code == kGrooveSetbackTooLong) status->token = tooLong;
            if (code >= kGrooveStatusPProjection && code <= kGrooveStatusQNeighbour) status->token = code;
            return code;
        };
        if (options->startKind == kGrooveSideByProjection &&
            (err = setBack(&start, &a.qStart, a.startSide, cpNear, cqNear, options->startSetback,
                           kGrooveStatusStartSetback)))
            return err;
        if (options->endKind == kGrooveSideByProjection &&
            (err = setBack(&a.endVertex, &a.qEnd, a.endSide, cpFar, cqFar, options->endSetback,
                           kGrooveStatusEndSetback)))
            return err;
    }

    // Built after both ends are set back, because the set back works with s.second, the faces this
    // sheet is made from.
    if ((err = pf::KernelFaceMakeSheetBody(s.second, &s.secondSheet))) return err;
    // Where the bead lies on a member its outward side faces the member, opposite to the member's
    // own face, so the sheet is turned round.
    if ((err = pf::BodyReverseOrientation(s.secondSheet))) return err;
    // Can change the side kinds, which is why the code below reads them from options again and not
    // from pKind and qKind.
    if (s.first.size() == 1 && s.second.size() >= 2 && s.p.size() == 1 && s.q.size() == 1)
        JMAdjustGrooveSideKinds(s.first[0], s.second, s.p[0], s.q[0], *options);

    // P side
    const double tolerance = options->tolerance;
    // Stay false unless extending a neighbouring face yields side sheets; a side whose flag is
    // false is lofted later.
    bool pSheetsMade = false, qSheetsMade = false;
    if (!cpGiven) {
        if (options->pSideKind == kGrooveSideByProjection) {
            // An open chain must also have a counterpart that reaches its ends; a closed one has
            // no ends to check.
            if (JMProjectChainOnSheet(s.firstSheet, s.p, start, open, tolerance, s.cp) != 0 || s.cp.empty() ||
                (open && JMCounterpartReachesChainEnds(s.firstSheet, s.p, s.cp, tolerance) != 0))
                return Fail(status, kGrooveStatusPProjection, E_FAIL);
        } else if (options->pSideKind == kGrooveSideByNeighbour) {
            // Yields the counterpart chain and the side sheets together. If it succeeds without
            // any sheet, the side is lofted from the chain instead.
            if (JMExtendAdjacentFaceToSheet(s.p, a.beyondP, s.firstSheet, tolerance, s.cp, s.pSheets) != 0)
                return Fail(status, kGrooveStatusPNeighbour, E_FAIL);
            pSheetsMade = !s.pSheets.empty();
        }
    }
    const int startAt = options->startKind == kGrooveSideByProjection ? start : 0;
    const int endAt = options->endKind == kGrooveSideByProjection ? a.endVertex : 0;
    if (cpGiven && options->pSideKind == kGrooveSideByProjection &&
        (err = JMTrimChainEnds(s.cp, &cpNear, &cpFar, s.p, startAt, endAt)))
        return err;
    // Q side
    if (!cqGiven) {
        // An automatic Q side follows P: projection gives projection, and neighbour gives
        // neighbour only if the adjacent faces' directions agree. When they disagree, or the check
        // itself fails, the kind stays automatic and the chain is carried along a direction.
        int kind = options->qSideKind;
        if (kind == kGrooveSideAutomatic && options->pSideKind == kGrooveSideByProjection)
            kind = kGrooveSideByProjection;
        if (kind == kGrooveSideAutomatic && options->pSideKind == kGrooveSideByNeighbour) {
            bool agree = false;
            if (JMAdjacentFaceDirectionsAgree(secondIn, pIn, qIn, &agree) == 0 && agree) kind = kGrooveSideByNeighbour;
        }
        if (kind == kGrooveSideByProjection) {
            if (JMProjectChainOnSheet(s.firstSheet, s.q, a.qStart, open, tolerance, s.cq) != 0 || s.cq.empty() ||
                (open && JMCounterpartReachesChainEnds(s.firstSheet, s.q, s.cq, tolerance) != 0))
                return Fail(status, kGrooveStatusQProjection, E_FAIL);
        } else if (kind == kGrooveSideByNeighbour) {
            if (JMExtendAdjacentFaceToSheet(s.q, a.beyondQ, s.firstSheet, tolerance, s.cq, s.qSheets) != 0)
                return Fail(status, kGrooveStatusQNeighbour, E_FAIL);
            qSheetsMade = !s.qSheets.empty();
        } else if (kind == kGrooveSideAutomatic) {
            const int token = JMCarryQAlongDirection(s.firstSheet, secondIn, pIn, qIn, s.q, a.beyondP, start,
                                                     a.qStart, tolerance, s.cq);
            if (token) return Fail(status, token, E_FAIL);
        }
    }

    if (cqGiven && options->qSideKind == kGrooveSideByProjection &&
        (err = JMTrimChainEnds(s.cq, &cqNear, &cqFar, s.q,
                               options->startKind == kGrooveSideByProjection ? a.qStart : 0,
                               options->endKind == kGrooveSideByProjection ? a.qEnd : 0)))
        return err;
    // Needs both counterpart chains, given or made, so it comes after both sides. A failed walk is
    // reported as a missing region only when an end is made by neighbour; otherwise the code goes
    // back with the token unchanged.
    err = JMTrimSheetBetweenChains(s.firstSheet, s.cp, s.cq, &open, tolerance);
    if (err == kGrooveWalkFailed &&
        (options->startKind == kGrooveSideByNeighbour || options->endKind == kGrooveSideByNeighbour))
        return Fail(status, kGrooveStatusNoRegion, err);
    if (err) return err;
    // Turned only now, so that the projections, the set back and the trimming all met the sheet in
    // its first orientation.
    if ((err = pf::BodyReverseOrientation(s.firstSheet))) return err;

    if (!pSheetsMade && JMLoftSideSheet(s.p, start, a.endVertex, s.cp, tolerance, s.pSheets) != 0)
        return Fail(status, kGrooveStatusPLoft, kGrooveLoftFailed);
    // Unlike a failed P loft, a failed Q loft does not end the run.
    if (!qSheetsMade && JMLoftSideSheet(s.q, a.qStart, a.qEnd, s.cq, tolerance, s.qSheets) != 0) {
        // The token stays posted even if the bead then succeeds. It also serves as the flag that
        // makes the hole filling below run for a closed bead.
        status->token = kGrooveStatusQLoft;
        // Affects the sewing, the hole filling and the removal of coincident faces, which read
        // options->tolerance. The local tolerance keeps the old value, and the side filling below
        // still uses that.
        options->tolerance = kGrooveRelaxedTolerance;
        for (int sheet : s.qSheets) pf::DeleteIfAlive(sheet);
        s.qSheets.clear();
        // the Q side's opening filled on its own plane; after sewing it would
        // join the ends' openings into one loop on no plane, which no fill
        // closes exactly
        if (JMFillSideOpening(s.q, s.cq, tolerance, s.qSheets) != 0)
            return Fail(status, kGrooveStatusNoRegion, E_FAIL);
    }

    if ((err = JMSewGrooveBead(s.secondSheet, s.firstSheet, s.pSheets, s.qSheets, options->tolerance, &s.bead)))
        return err;
    if ((open || status->token == kGrooveStatusQLoft) && JMFillBeadHoles(s.bead, options->tolerance) != 0)
        return Fail(status, kGrooveStatusNoRegion, E_FAIL);
    // Takes the bead by address and may replace it, so later steps must read s.bead afresh.
    JMRemoveCoincidentBeadFaces(&s.bead, options->tolerance);

    // Runs while the labels are still on the members and before the bead is handed out, so a
    // failure here still deletes the bead.
    if ((err = JMGroupGrooveBeadFaces(s.bead, firstIn, secondIn, pIn, qIn, start, a.endVertex, tracking))) return err;
    *body = s.bead;
    s.handedOut = true;
    return 0;
}

// ---- the bead entry -------------------------------------------------------------------------

namespace {

// A kernel array of a list, freed on every exit.
struct KernelArray {
    int count = 0;
    int* tags = nullptr;
    ~KernelArray() { pf::MemoryFree(tags); }
    // Copies the entries, so the result does not depend on the kernel array; a null array gives an
    // empty vector.
    std::vector<int> Vector() const { return tags ? std::vector<int>(tags, tags + count) : std::vector<int>{}; }
};

struct Tracking {
    // Zeroed from the start, because the destructor frees it even when the pipeline returns before
    // filling it.
    GM_TOPOL_track_r_t record{};
    ~Tracking() { pf::FreeTopolTrack(&record); }
};

}  // namespace

// Turns the lists into arrays, picks the start vertex, runs the pipeline and finishes the bead
// from the tracked groups. *body is written only once the pipeline has succeeded.
HRESULT JMMakeGrooveWeldBead(TAG_LIST* first, TAG_LIST* second, TAG_LIST* cp, TAG_LIST* cq, TAG_LIST* p, TAG_LIST* q,
                             TAG_LIST* starts, int o0, int o1, int o2, int o3, double startSetback,
                             double endSetback, IUnknown* /*feature*/, IUnknown* domain, int namingId, int* body,
                             int* featureError, int /*version*/) {
    KernelArray a1, a2, a3, a4, a5, a6;
    TAG_LIST empty;
    // A null list is read as an empty one. That is how cp and cq may be left out, while the four
    // required lists are caught by their counts just below.
    const std::pair<TAG_LIST*, KernelArray*> lists[] = {{first, &a1}, {second, &a2}, {cp, &a3},
                                                       {cq, &a4},    {p, &a5},      {q, &a6}};
    for (const auto& l : lists)
        if (int err = JMListToKernelArray(l.first ? l.first : &empty, &l.second->count, &l.second->tags))
            return err;
    if (!a1.count || !a2.count || !a5.count || !a6.count) return E_INVALIDARG;
    // The finite test is needed beside the sign test: NaN < 0 is false, so NaN would otherwise
    // pass.
    if (!std::isfinite(startSetback) || !std::isfinite(endSetback) || startSetback < 0 || endSetback < 0)
        return E_INVALIDARG;

    std::vector<int> candidates;
    if (starts)
        for (int i = 0; i < starts->Count(); ++i)
            if ((*starts)[i]) candidates.push_back((*starts)[i]);
    int start = 0;
    if (JMGrooveStartVertex(candidates, a5.Vector(), &start) != 0) return E_FAIL;
    GrooveBeadOptions options = JMFillGrooveBeadOptions(o0, o1, o2, o3, start, startSetback, endSetback);

    Tracking tracking;
    GrooveBeadStatus status;
    int bead = 0;
    // The pipeline takes the second member before the first, the reverse of this function's own
    // parameters. The feature error is set before rc is looked at, so a failed run still reports
    // its token.
    const int rc = JMWeldGrooveBead(a2.count, a2.tags, a1.count, a1.tags, a5.count, a5.tags, a6.count, a6.tags,
                                    a3.count, a3.tags, a4.count, a4.tags, &options, &bead, &tracking.record, &status);
    *featureError = GrooveFeatureErrorOfStatus(status.token, *featureError);
    if (rc != 0) return E_FAIL;

    std::vector<std::vector<int>> groups;
    // One group per track record, in record order; a record without products gives an empty group.
    for (int i = 0; i < tracking.record.n_track_records; ++i) {
        const GM_TOPOL_track_t& t = tracking.record.track_records[i];
        groups.emplace_back(t.product_topols, t.product_topols + t.n_product_topols);
    }
    *body = bead;
    // *body is already set here, so the caller holds the bead's tag even when finishing it fails.
    return JMFinishGrooveBead(bead, groups, a5.Vector(), domain, namingId, featureError);
}

HRESULT JMGetGrooveWeldProxyEntities(JIDREF* input, int /*classToken*/, TAG_LIST* out) {
    if (!out) return E_INVALIDARG;
    // Emptied before the input is checked, so a failing call does not leave old entries behind.
    out->Reset();
    if (!input) return E_INVALIDARG;
    if (!input->object) return E_FAIL;
    ComPtr<IJTopoProxy> proxy;
    if (FAILED(pf::QueryAs(input->object, &proxy)) || !proxy) return E_FAIL;
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy.Get(), entities);
    // Tested ahead of FAILED so that finding or selecting nothing counts as success with an empty
    // list, whatever kind of code it is.
    if (hr == kGrooveProxyNothingFound || hr == kGrooveProxyNothingSelected) return S_OK;
    if (FAILED(hr)) return E_FAIL;
    for (int e : entities)
        if (e) out->Add(e);
    return S_OK;
}

}  // namespace weld
