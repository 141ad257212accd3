// The analysis of the second member's groove, before anything is built.
#include <algorithm>
#include <cmath>
#include <map>

#include "frame/Platform.h"
#include "frame/PlatformPattern.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"

namespace weld {

namespace {

constexpr double kGrooveFaceMatch = 1e-8;      // sheet faces and vertices found again
constexpr double kGroovePerpendicular = 1e-5;  // single groove faces square to each other
constexpr double kGrooveParallel = 1e-8;       // a neighbour parallel to the groove face
constexpr double kGrooveTouching = 1e-5;       // single faces that meet head on
constexpr double kGrooveSquare = 1e-8;         // a neighbour square to the first member's face
// Passed to both JMOrderEdgeChain calls, so P and Q are ordered against the same direction.
const tagGVector kGrooveChainDirection{1, 0, 0};

bool Contains(const std::vector<int>& list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

double Dot(const tagGUnitVector& a, const tagGUnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The faces across the edges from the groove faces; 120 for an edge on none
// of them.
int FacesBeyond(const std::vector<int>& groove, const std::vector<int>& edges, std::vector<int>& beyond) {
    // Each edge is looked up on the groove faces in list order, and the first face that has it
    // decides which face counts as beyond. Results are appended in the order met, so the caller
    // passes in an empty list.
    for (int e : edges) {
        int face = 0;
        for (int g : groove)
            if (JMFaceHasEdge(g, e)) {
                face = g;
                break;
            }
        // The search ends at the first edge that lies on no groove face; faces collected before it
        // stay in the list.
        if (!face) return kGrooveEdgeNotOnGroove;
        int other = 0;
        if (int err = JMOtherFaceOfEdge(face, e, &other)) return err;
        // An edge with no face on its other side adds nothing, and a face bordering several edges
        // is entered once: three P edges along one wall give one entry.
        if (other && !Contains(beyond, other)) beyond.push_back(other);
    }
    return 0;
}

// Face boxes found once per analysis.
using FaceBoxes = std::map<int, GrooveTopolBox>;
// References into a std::map survive later insertions, so a returned box stays valid while further
// faces are added to the cache.
const GrooveTopolBox& BoxOf(FaceBoxes& boxes, int face) {
    auto it = boxes.find(face);
    if (it == boxes.end()) it = boxes.emplace(face, GrooveFindTopolBox(face)).first;
    return it->second;
}

// The first entry of a list coincident with the sheet face becomes it
// (entries whose boxes lie apart from the sheet face's are not asked). The
// entry the sheet face was copied from (its mark) is asked first: no other
// face of the member, nor a sheet face taken before, shares area with it,
// so it is the first coincident entry whenever it is one.
bool ReplaceCoincidentFace(int sheetFace, std::vector<int>& list, FaceBoxes& boxes) {
    const GrooveTopolBox sheetBox = BoxOf(boxes, sheetFace);
    int mark = 0;
    // The marked entry is tried only if it is in this list. A missing mark, boxes that lie apart
    // or a failed coincidence test all fall through to the scan below.
    if (pf::AskCopyLabel(sheetFace, &mark) == 0 && mark)
        if (const auto at = std::find(list.begin(), list.end(), mark);
            at != list.end() && sheetBox.Meets(BoxOf(boxes, *at), kGrooveBoxMargin)) {
            int result = 0;
            if (pf::FaceIsCoincident(sheetFace, *at, kGrooveFaceMatch, &result) == 0 &&
                result == GM_FACE_coincident_same) {
                *at = sheetFace;
                return true;
            }
        }
    // The entry is overwritten in place, so the list keeps its length and order.
    for (int& f : list) {
        if (!sheetBox.Meets(BoxOf(boxes, f), kGrooveBoxMargin)) continue;
        int result = 0;
        if (pf::FaceIsCoincident(sheetFace, f, kGrooveFaceMatch, &result) == 0 && result == GM_FACE_coincident_same) {
            f = sheetFace;
            return true;
        }
    }
    return false;
}

// The first entry coinciding with the sheet edge becomes it; *start follows
// to the sheet edge's vertex when the entry had it.
int ReplaceCoincidentEdge(int sheetEdge, std::vector<int>& list, int* start, bool* replaced) {
    *replaced = false;
    for (int& e : list) {
        bool same = false;
        if (int err = JMEdgesCoincide(e, sheetEdge, &same)) return err;
        if (!same) continue;
        // The start vertex belongs to the entry about to be overwritten. The later walk over P
        // looks for it on sheet edges, so it has to move to the sheet vertex at the same position;
        // with none within 1e-8 it stays as it was.
        if (start && *start && JMEdgeHasVertex(e, *start)) {
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(sheetEdge, v)) return err;
            for (int x : v)
                if (x && JMVertexDistance(x, *start) <= kGrooveFaceMatch) {
                    *start = x;
                    break;
                }
        }
        e = sheetEdge;
        *replaced = true;
        // One sheet edge replaces at most one entry, even if a later one coincides too.
        return 0;
    }
    return 0;
}

// The Q vertex nearest the vertex.
int NearestVertex(const std::vector<int>& edges, int vertex) {
    // The comparison is strict, so the first of two equally near vertices wins. Ring edges and
    // edges that cannot be read are passed over, and 0 comes back when nothing lies nearer than
    // kGrooveFar.
    double best = kGrooveFar;
    int nearest = 0;
    for (int e : edges) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != 0) continue;
        for (int x : v) {
            if (!x) continue;
            const double d = JMVertexDistance(x, vertex);
            if (d < best) {
                best = d;
                nearest = x;
            }
        }
    }
    return nearest;
}

// Both faces planar and parallel.
bool PlanarAndParallel(int a, int b) {
    tagGUnitVector na{}, nb{};
    bool pa = false, pb = false;
    if (JMFaceNormalAtFirstEdge(a, &na, &pa) != 0 || JMFaceNormalAtFirstEdge(b, &nb, &pb) != 0) return false;
    // The absolute value makes opposite normals count as parallel. A dot product of -1 gives 0 and
    // passes; a tilt of 0.001 radians gives about 5e-7 and does not.
    return pa && pb && 1.0 - std::fabs(Dot(na, nb)) < kGrooveParallel;
}

}  // namespace

// Finds the faces beyond P and Q, copies them with the groove faces into one sheet body, and
// exchanges the caller's entries for the matching sheet entities. It then walks P from the start
// vertex to find the far end, orders both chains and applies the rejection tests. The lists and
// *startVertex are rewritten in place, so after the call they may name sheet entities instead of
// the member's own. startVertex must not be null, though the vertex it holds may be 0.
int JMAnalyseGrooveMember(const std::vector<int>& firstFaces, std::vector<int>& secondFaces, std::vector<int>& p,
                          std::vector<int>& q, int* startVertex, const GrooveBeadOptions& options,
                          GrooveMemberAnalysis& analysis, GrooveBeadStatus* status) {
    analysis = GrooveMemberAnalysis{};
    if (int err = FacesBeyond(secondFaces, p, analysis.beyondP)) return err;
    if (int err = FacesBeyond(secondFaces, q, analysis.beyondQ)) return err;

    std::vector<int> all = secondFaces;
    all.insert(all.end(), analysis.beyondP.begin(), analysis.beyondP.end());
    all.insert(all.end(), analysis.beyondQ.begin(), analysis.beyondQ.end());
    if (int err = pf::KernelFaceMakeSheetBody(all, &analysis.sheet)) return err;
    std::vector<int> sheetFaces, sheetEdges;
    if (int err = pf::BodyAskFaces(analysis.sheet, sheetFaces)) return err;
    FaceBoxes boxes;
    // The short circuit puts a sheet face into one list at most, trying the groove faces first,
    // then the faces beyond P, then those beyond Q.
    for (int s : sheetFaces)
        if (!ReplaceCoincidentFace(s, secondFaces, boxes) && !ReplaceCoincidentFace(s, analysis.beyondP, boxes))
            ReplaceCoincidentFace(s, analysis.beyondQ, boxes);
    if (int err = pf::BodyAskEdges(analysis.sheet, sheetEdges)) return err;
    for (int s : sheetEdges) {
        bool replaced = false;
        // P is tried before Q, and only P carries the start vertex along.
        if (int err = ReplaceCoincidentEdge(s, p, startVertex, &replaced)) return err;
        if (!replaced)
            if (int err = ReplaceCoincidentEdge(s, q, nullptr, &replaced)) return err;
    }

    int lastP = 0;
    // Without a start vertex there is no walk, and the end vertex, Q vertices and open flag keep
    // the values from the reset above.
    if (*startVertex) {
        int first = 0;
        for (int e : p)
            if (JMEdgeHasVertex(e, *startVertex)) {
                first = e;
                break;
            }
        if (!first) {
            if (status) status->token = kGrooveStatusChainOrder;
            return kGrooveChainBroken;
        }
        int at = 0;
        if (int err = JMOtherVertexOfEdge(*startVertex, first, &at)) return err;
        int current = first;
        std::size_t walked = 1;
        bool closed = false;
        // Steps from edge to edge through shared vertices. Three edges in an open row are walked
        // until no next edge is found, which leaves `at` on the free end; three in a ring lead
        // back to the first edge and set closed. A single edge skips the loop and is treated as
        // open.
        while (p.size() >= 2) {
            int next = 0;
            for (int e : p)
                if (e != current && JMEdgeHasVertex(e, at)) {
                    next = e;
                    break;
                }
            if (!next) break;
            // This test has to precede the count check: in a ring of n edges the return to the
            // first edge shows up just when n edges have been walked, and the count check would
            // end the walk as open.
            if (next == first) {
                closed = true;
                break;
            }
            // Bounds the walk when the edges run back into the chain somewhere other than at its
            // first edge, which would otherwise loop forever.
            if (walked == p.size()) break;
            current = next;
            ++walked;
            if (int err = JMOtherVertexOfEdge(at, next, &at)) return err;
        }
        lastP = current;
        if (closed) {
            analysis.open = false;
            analysis.endVertex = *startVertex;
            // A closed chain has no side boundaries, so one Q vertex, the nearest to the start,
            // serves as both ends.
            analysis.qStart = analysis.qEnd = NearestVertex(q, *startVertex);
        } else {
            analysis.open = true;
            analysis.endVertex = at;
            // In an open chain each end of P is followed along the boundary of the groove faces to
            // Q. The edge of P at that end goes in with the vertex: the first edge here, the last
            // one walked below.
            if (int err = JMWalkFaceSetBoundary(secondFaces, *startVertex, first, q, analysis.startSide,
                                                &analysis.qStart))
                return err;
            if (int err = JMWalkFaceSetBoundary(secondFaces, analysis.endVertex, lastP, q, analysis.endSide,
                                                &analysis.qEnd))
                return err;
        }
    }

    // Ordering needs the end vertices of both chains, so it can only follow the walk.
    if (JMOrderEdgeChain(p, *startVertex, analysis.endVertex, kGrooveChainDirection) != 0 ||
        JMOrderEdgeChain(q, analysis.qStart, analysis.qEnd, kGrooveChainDirection) != 0) {
        if (status) status->token = kGrooveStatusChainOrder;
        return kGrooveChainBroken;
    }

    // With P closed, Q must have more than one edge and its last edge must reach the end vertex;
    // otherwise the groove is rejected.
    if (!analysis.open && analysis.qStart && analysis.qEnd &&
        (q.size() == 1 || !JMEdgeHasVertex(q.back(), analysis.qEnd))) {
        if (status) status->token = kGrooveStatusClosedSingleQ;
        return kGrooveRejectedClosed;
    }
    // The remaining tests compare one groove face with single faces, so a groove of several faces
    // is accepted here.
    if (secondFaces.size() != 1) return 0;
    int result = 0;
    const int groove = secondFaces.front();
    if (firstFaces.size() == 1) {
        tagGUnitVector a{}, b{};
        bool pa = false, pb = false;
        // Square planar faces are rejected only when both sides are found by projection. Normals
        // (0,0,1) and (1,0,0) give a dot product of 0, below the 1e-5 limit.
        if (JMFaceNormalAtFirstEdge(firstFaces.front(), &a, &pa) == 0 && JMFaceNormalAtFirstEdge(groove, &b, &pb) == 0 &&
            pa && pb && std::fabs(Dot(a, b)) < kGroovePerpendicular && options.pSideKind == kGrooveSideByProjection &&
            options.qSideKind == kGrooveSideByProjection) {
            if (status) status->token = kGrooveStatusPProjection;
            result = kGrooveRejected;
        }
    }
    // These tests do not return early, so when several apply the last one leaves its token in the
    // status.
    if (analysis.beyondP.size() == 1 && analysis.beyondQ.size() == 1) {
        if (options.pSideKind == kGrooveSideByNeighbour && PlanarAndParallel(groove, analysis.beyondP.front())) {
            if (status) status->token = kGrooveStatusPNeighbour;
            result = kGrooveRejected;
        }
        if (options.qSideKind == kGrooveSideByNeighbour && PlanarAndParallel(groove, analysis.beyondQ.front())) {
            if (status) status->token = kGrooveStatusQNeighbour;
            result = kGrooveRejected;
        }
    }
    return result;
}

// Switches a side from projection to its neighbour face when the members meet head on and that
// neighbour is square to the first member's face. Only options changes; the result is 0 on every
// path, including when a normal or an end point cannot be found.
int JMAdjustGrooveSideKinds(int firstFace, const std::vector<int>& secondFaces, int firstP, int firstQ,
                            GrooveBeadOptions& options) {
    tagGPosition at{}, end{};
    tagGUnitVector n{};
    if (JMEdgeEndPoints(firstP, &at, &end) != 0 || pf::FaceNormalAtPoint(firstFace, at, &n) != 0) return 0;
    bool touching = false;
    int beyondP = 0, beyondQ = 0;
    for (int g : secondFaces) {
        tagGUnitVector m{};
        if (pf::FaceNormalAtPoint(g, at, &m) != 0) continue;
        // Head on means the normals are opposite in each component: n = (0,0,1) with m = (0,0,-1)
        // gives three zero differences. The distance test that follows tells touching faces from
        // ones that merely face each other.
        const bool opposite = std::fabs(-m.x - n.x) <= kGrooveFaceMatch && std::fabs(-m.y - n.y) <= kGrooveFaceMatch &&
                              std::fabs(-m.z - n.z) <= kGrooveFaceMatch;
        if (opposite && JMTopolDistance(g, firstFace) < kGrooveTouching) touching = true;
        if (!beyondP && JMFaceHasEdge(g, firstP)) JMOtherFaceOfEdge(g, firstP, &beyondP);
        if (!beyondQ && JMFaceHasEdge(g, firstQ)) JMOtherFaceOfEdge(g, firstQ, &beyondQ);
    }
    if (!touching || !beyondP || !beyondQ) return 0;
    // Both neighbours are judged by their normal at the same point, the first end of the first P
    // edge.
    const auto square = [&](int face) {
        tagGUnitVector m{};
        return pf::FaceNormalAtPoint(face, at, &m) == 0 && std::fabs(Dot(m, n)) < kGrooveSquare;
    };
    if (options.pSideKind == kGrooveSideByProjection && square(beyondP)) options.pSideKind = kGrooveSideByNeighbour;
    if (options.qSideKind == kGrooveSideByProjection && square(beyondQ)) options.qSideKind = kGrooveSideByNeighbour;
    return 0;
}

}  // namespace weld
