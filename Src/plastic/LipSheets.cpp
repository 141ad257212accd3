// Sheets of the faces of a lip tool, the pairs of sheet edges the tool's
// faces share, and the matching of the edges of neighbouring end faces.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformTimers.h"
#include "frame/PlatformIntersections.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {

namespace {

// The imprint's answer for a curve that misses the face.
constexpr int kLipImprintMissed = 54;
// Its answer for a curve off the face's surface, and the older code for the
// same that the retry takes too.
constexpr int kLipImprintOffSurface = 915;
constexpr int kLipImprintOffSurfaceOld = 1045;
// How near its surface a curve must run to be made again on it.
constexpr double kLipOnSurfaceTolerance = 1e-5;
// The least tolerance of a four-sided sheet's wire (before doubling).
constexpr double kLipWireTolerance = 1e-5;
// A sheet edge within this of its model edge's ends matches it exactly.
constexpr double kLipEdgeEndMatch = 1e-8;
// Ends of the edges of two end faces taken as one.
constexpr double kLipEndFaceEdgeMatch = 1e-5;

// The coedges of a loop in cycle order.
std::vector<JMLipCoedge*> Cycle(const JMLipLoop* loop) {
    std::vector<JMLipCoedge*> out;
    if (!loop) return out;
    for (JMLipCoedge* c = loop->FirstCoedge(); c;) {
        out.push_back(c);
        c = c->Next();
        if (c == loop->FirstCoedge()) break;
    }
    return out;
}

std::vector<JMLipLoop*> LoopsOf(const JMLipFace& face) {
    std::vector<JMLipLoop*> out;
    for (JMLipLoop* l = face.Loops(); l; l = l->NextLoop()) {
        out.push_back(l);
        if (l->NextLoop() == face.Loops()) break;
    }
    return out;
}

// 1 when some edge or vertex of the sheet is less precise than the
// tolerance its wire was made with.
bool SheetOutgrowsTolerance(int sheet, double tolerance) {
    std::vector<int> edges, vertices;
    if (pf::BodyAskEdges(sheet, edges) || pf::BodyAskVertices(sheet, vertices)) return true;
    for (int e : edges) {
        double p = 0;
        if (pf::EdgeAskPrecision(e, &p) || p > tolerance) return true;
    }
    for (int v : vertices) {
        double p = 0;
        if (pf::VertexAskPrecision(v, &p) || p > tolerance) return true;
    }
    return false;
}

}  // namespace

// ---- four-sided sheets ----

int JMLipFace::GetFourSidedSheetBody(int* body) {
    const pf::TimerSection timer("JMLipFace_GetFourSidedSheetBody", "JMLipFace::GetFourSidedSheetBody");
    if (!body) return kLipNullArgument;
    *body = 0;
    const GeneralTopologyScope general(true);
    const auto fail = [&](int code) {
        error_ = code;
        return code;
    };

    std::vector<JMLipCoedge*> coedges;
    for (JMLipLoop* loop : LoopsOf(*this))
        for (JMLipCoedge* c : Cycle(loop)) coedges.push_back(c);
    if (coedges.empty()) return fail(kLipImpossible);

    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    const auto freeCurves = [&]() {
        for (int c : curves)
            if (c) pf::Delete(c);
        curves.clear();
    };
    double precision = kLipWireTolerance;
    for (JMLipCoedge* c : coedges) {
        int curve = 0;
        double range[2] = {0, 0};
        if (int err = JMGetCoedgeCurve(c, &curve, range, 1)) {
            freeCurves();
            return fail(err);
        }
        curves.push_back(curve);
        intervals.push_back(GM_interval_t{{range[0], range[1]}});
        if (const int model = c->Edge()->ModelEdge()) {
            int vertices[2] = {0, 0};
            if (pf::EdgeAskVertices(model, vertices) == 0)
                for (int v : vertices) {
                    double p = 0;
                    if (v && pf::VertexAskPrecision(v, &p) == 0) precision = std::max(precision, p);
                }
        }
    }

    int wire = 0;
    std::vector<int> edges, curveOfEdge;
    int err = pf::CurvesMakeWireBodyIndexed(curves, intervals, 2 * precision, &wire, edges, curveOfEdge, false);
    freeCurves();
    if (err) return fail(err);
    const auto dropWire = [&](int code) {
        pf::Delete(wire);
        return fail(code);
    };
    const size_t n = coedges.size();
    if (edges.size() != n) return dropWire(kLipImpossible);
    std::vector<int> byCoedge(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const int j = curveOfEdge[k];
        if (j < 0 || static_cast<size_t>(j) >= n || byCoedge[j]) return dropWire(kLipImpossible);
        byCoedge[j] = edges[k];
    }

    bool sense = false;
    for (size_t j = 0; j < n; ++j) {
        coedges[j]->SetSheetEdge(byCoedge[j]);
        if (j == 0) {
            tagGPosition start{}, finish{}, edgeStart{};
            if (int e = JMGetCoedgeEndPoints(coedges[0], &start, &finish, 1)) return dropWire(e);
            if (int e = JMEdgeStartPosition(&edgeStart, byCoedge[0])) return dropWire(e);
            sense = VectorLength(VectorDifference(start, edgeStart)) < kLipZeroLength;
        }
        if (const int model = coedges[j]->Edge()->ModelEdge()) {
            const int token = JMDoEdgesShareEndPoints(byCoedge[j], model, kLipEdgeEndMatch) ? kLipMatchAllEdges
                                                                                           : kLipMatchSome;
            (void)JMSetLipAttribute(byCoedge[j], model, token, kLipScopePart);
        }
    }

    if (int e = pf::EdgePropagateOrientation(byCoedge[0])) return dropWire(e);
    std::vector<int> faces;
    if (int e = pf::EdgeMakeFacesFromWire(byCoedge[0], sense, false, faces)) {
        // A wire the kernel cannot fill (a patch of a cylinder or a
        // B-surface): the sheet is trimmed from the face's own surface.
        int cls = 0;
        if (pf::AskClass(surface_, &cls) || cls == GM_CLASS_plane) return dropWire(e);
        pf::Delete(wire);
        for (JMLipCoedge* c : coedges) c->SetSheetEdge(0);
        error_ = 0;
        return GetSheetBody(body);
    }
    int face = 0;
    if (int e = pf::BodyAskFirstFace(wire, &face)) return dropWire(e);
    if (!face) return dropWire(kLipImpossible);
    int held = 0;
    if (int e = pf::FaceAskSurface(face, &held)) return dropWire(e);
    if (!held) {
        if (int e = pf::FaceAttachSurfs({face}, {surface_})) return dropWire(e);
        // On a surface closed round its axis the wire may bound the face the
        // wrong way round (half a turn reads the same either way): the face
        // is then faulty, or its edges no longer lie on it and the kernel
        // widens their tolerances to cover the gap. Such a sheet is trimmed
        // from the surface instead.
        int faults = 0;
        if (int e = pf::BodyCheck(wire, &faults)) return dropWire(e);
        if (!faults && SheetOutgrowsTolerance(wire, 2 * precision)) faults = 1;
        if (faults) {
            pf::Delete(wire);
            for (JMLipCoedge* c : coedges) c->SetSheetEdge(0);
            error_ = 0;
            return GetSheetBody(body);
        }
    } else {
        // A planar wire gave its face a plane: kept when the lip face is that
        // plane; on another surface (a mitre's ruled strip) the sheet is
        // trimmed from the lip face's own surface, as for a wire the kernel
        // cannot fill.
        int cls = 0;
        if (int e = pf::AskClass(surface_, &cls)) return dropWire(e);
        if (cls != GM_CLASS_plane) {
            pf::Delete(wire);
            for (JMLipCoedge* c : coedges) c->SetSheetEdge(0);
            error_ = 0;
            return GetSheetBody(body);
        }
    }
    sheetFace_ = face;
    if (modelFace_) (void)JMSetLipAttribute(face, modelFace_, kLipMatchSome, kLipScopePart);
    *body = wire;
    return 0;
}

// ---- sheets trimmed by imprinting ----

int JMLipFace::GetSheetBody(int* body) {
    if (!body) return kLipNullArgument;
    *body = 0;
    const pf::TimerSection timer("JMLipFace_GetSheetBody", "JMLipFace::GetSheetBody");
    const auto fail = [&](int code) {
        error_ = code;
        return code;
    };
    const std::vector<JMLipLoop*> loops = LoopsOf(*this);
    if (loops.empty()) return fail(kLipImpossible);
    int untrimmed = 0;
    if (int err = GetUntrimmedSheetBody(&untrimmed)) return fail(err);
    const auto drop = [&](int code) {
        pf::Delete(untrimmed);
        return fail(code);
    };
    // Each curve of the loop imprinted on every face of the sheet in turn
    // (the imprint consumes the curve it takes, so each face gets a copy).
    for (JMLipCoedge* c : Cycle(loops[0])) {
        int curve = 0;
        double range[2] = {0, 0};
        if (int err = JMGetCoedgeCurve(c, &curve, range, 1)) return drop(err);
        std::vector<int> faces;
        if (int err = pf::BodyAskFaces(untrimmed, faces)) {
            pf::Delete(curve);
            return drop(err);
        }
        int made = 0;
        for (int f : faces) {
            int copy = 0;
            if (int err = pf::Copy(curve, &copy)) {
                pf::Delete(curve);
                return drop(err);
            }
            std::vector<int> newEdges;
            int err = 0;
            {
                const pf::TimerSection imprint("GM_FACE_imprint_curve", "JMLipFace::GetSheetBody");
                err = pf::FaceImprintCurve(f, copy, GM_interval_t{{range[0], range[1]}}, newEdges);
            }
            if (err) pf::Delete(copy);
            if (err == kLipImprintOffSurface || err == kLipImprintOffSurfaceOld) {
                // The curve off the sheet's surface: replaced by the first of
                // its pieces made on the surface, and imprinted once more.
                std::vector<int> onSurface;
                const int remade = pf::CurveMakeSpCurves(curve, surface_, GM_interval_t{{range[0], range[1]}},
                                                         kLipOnSurfaceTolerance, onSurface);
                for (size_t k = 1; k < onSurface.size(); ++k) pf::Delete(onSurface[k]);
                if (remade == 0 && !onSurface.empty()) {
                    pf::Delete(curve);
                    curve = onSurface[0];
                    GM_interval_t whole{};
                    if (int e = pf::CurveAskInterval(curve, &whole)) {
                        pf::Delete(curve);
                        return drop(e);
                    }
                    range[0] = whole.value[0];
                    range[1] = whole.value[1];
                    if (int e = pf::Copy(curve, &copy)) {
                        pf::Delete(curve);
                        return drop(e);
                    }
                    {
                        const pf::TimerSection imprint("GM_FACE_imprint_curve", "JMLipFace::GetSheetBody");
                        err = pf::FaceImprintCurve(f, copy, GM_interval_t{{range[0], range[1]}}, newEdges);
                    }
                    if (err) pf::Delete(copy);
                }
            }
            if (err == kLipImprintMissed) continue;
            if (err) {
                pf::Delete(curve);
                return drop(err);
            }
            if (newEdges.size() == 1) {
                made = newEdges[0];
                if (const int model = c->Edge()->ModelEdge())
                    (void)JMSetLipAttribute(made, model, kLipMatchSome, kLipScopePart);
            }
        }
        pf::Delete(curve);
        c->SetSheetEdge(made);
    }
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(untrimmed, faces)) return drop(err);
    std::vector<int> candidates;
    for (int f : faces)
        if (MatchesLoopVertices(f)) candidates.push_back(f);
    if (candidates.empty()) return drop(kLipImpossible);
    int chosen = candidates[0];
    if (candidates.size() > 1) {
        const JMLipCoedge* first = loops[0]->FirstCoedge();
        const tagGPosition a = first->StartVertex()->Position(), b = first->EndVertex()->Position();
        const auto hit = std::find_if(candidates.begin(), candidates.end(), [&](int f) {
            return sense_ ? JMFaceHasEdgeBetween(f, a, b) != 0 : JMFaceHasEdgeBetween(f, b, a) != 0;
        });
        if (hit != candidates.end()) chosen = *hit;
    }
    int sheet = 0;
    if (int err = pf::KernelFaceMakeSheetBody({chosen}, &sheet)) return drop(err);
    pf::Delete(untrimmed);
    int face = 0;
    if (int err = pf::BodyAskFirstFace(sheet, &face); err || !face) {
        pf::Delete(sheet);
        return fail(err ? err : kLipImpossible);
    }
    // The imprinted edges now belong to the new sheet: found again by their ends.
    std::vector<int> sheetEdges;
    (void)pf::FaceAskEdges(face, sheetEdges);
    for (JMLipCoedge* c : Cycle(loops[0])) {
        c->SetSheetEdge(0);
        const tagGPosition a = c->Edge()->StartVertex()->Position(), b = c->Edge()->EndVertex()->Position();
        for (int g : sheetEdges) {
            tagGPosition p{}, q{};
            if (JMEdgeStartPosition(&p, g) || JMEdgeEndPosition(&q, g)) continue;
            if ((McPositionEquals(p, a) && McPositionEquals(q, b)) || (McPositionEquals(p, b) && McPositionEquals(q, a))) {
                c->SetSheetEdge(g);
                break;
            }
        }
    }
    sheetFace_ = face;
    if (modelFace_) (void)JMSetLipAttribute(face, modelFace_, kLipMatchSome, kLipScopePart);
    *body = sheet;
    return 0;
}

int JMLipFace::GetSheetBody(int* body, JMLipFace* neighbour) {
    if (!body) return kLipNullArgument;
    *body = 0;
    const pf::TimerSection timer("JMLipFace_GetSheetBody", "JMLipFace::GetSheetBody");
    int cls = 0;
    if (pf::AskClass(surface_, &cls) == 0 && cls >= GM_CLASS_plane && cls <= GM_CLASS_bsurf) return GetSheetBody(body);
    const auto fail = [&](int code) {
        error_ = code;
        return code;
    };
    // Another surface: the model face itself, cut along the shared edge.
    if (!modelFace_ || !neighbour) return fail(kLipImpossible);
    const JMLipCoedge* shared = FindCoedgeSharedWith(neighbour);
    if (!shared) return fail(kLipImpossible);
    int whole = 0;
    if (int err = pf::KernelFaceMakeSheetBody({modelFace_}, &whole)) return fail(err);
    const auto drop = [&](int code) {
        pf::Delete(whole);
        return fail(code);
    };
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(whole, faces)) return drop(err);
    if (faces.empty()) return drop(kLipImpossible);
    int curve = 0;
    double range[2] = {0, 0};
    if (int err = JMGetCoedgeCurve(shared, &curve, range, 1)) return drop(err);
    std::vector<int> newEdges;
    int err = 0;
    {
        const pf::TimerSection imprint("GM_FACE_imprint_curve", "JMLipFace::GetSheetBody");
        err = pf::FaceImprintCurve(faces[0], curve, GM_interval_t{{range[0], range[1]}}, newEdges);
    }
    if (err) {
        pf::Delete(curve);
        return drop(err);
    }
    if (int e = pf::BodyAskFaces(whole, faces)) return drop(e);
    std::vector<int> kept;
    for (int f : faces)
        if (MatchesLoopVertices(f)) kept.push_back(f);
    if (kept.empty()) return drop(kLipImpossible);
    int sheet = 0;
    if (int e = pf::KernelFaceMakeSheetBody(kept, &sheet)) return drop(e);
    pf::Delete(whole);
    int face = 0;
    if (int e = pf::BodyAskFirstFace(sheet, &face); e || !face) {
        pf::Delete(sheet);
        return fail(e ? e : kLipImpossible);
    }
    sheetFace_ = face;
    (void)JMSetLipAttribute(face, modelFace_, kLipMatchSome, kLipScopePart);
    *body = sheet;
    return 0;
}

// ---- the selection tests of imprinted sheets ----

namespace {

// 1 when the position lies on the lip edge (its curve within the vertex
// match, inside its interval).
bool OnLipEdge(const JMLipEdge* edge, const tagGPosition& p) {
    tagGPosition on{};
    if (!edge || pf::GeomNearestPoint(edge->Curve(), p, &on) ||
        VectorLength(VectorDifference(on, p)) > kLipVertexMatch)
        return false;
    if (edge->StartVertex() == edge->EndVertex()) return true;
    double t = 0;
    if (JMParametrizeVector(edge->Curve(), &p.x, &t)) return false;
    const double a = std::min(edge->Interval()[0], edge->Interval()[1]);
    const double b = std::max(edge->Interval()[0], edge->Interval()[1]);
    GM_interval_t whole{};
    tagGPosition w0{}, w1{};
    double period = 0;
    if (pf::CurveAskInterval(edge->Curve(), &whole) == 0 && pf::CurveEval(edge->Curve(), whole.value[0], &w0) == 0 &&
        pf::CurveEval(edge->Curve(), whole.value[1], &w1) == 0 && McPositionEquals(w0, w1))
        period = whole.value[1] - whole.value[0];
    const double slack = kLipParameterMatch * std::max(1.0, std::fabs(b - a));
    for (double shift : {0.0, period, -period})
        if (t + shift >= a - slack && t + shift <= b + slack) return true;
    return false;
}

// The middle of a kernel edge.
int EdgeMiddle(int edge, tagGPosition* middle) {
    int curve = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &curve, &range, &sense)) return err;
    if (!curve) return kLipImpossible;
    return pf::CurveEval(curve, 0.5 * (range.value[0] + range.value[1]), middle);
}

}  // namespace

int JMLipFace::MatchesLoopVertices(int face) const {
    const std::vector<JMLipLoop*> loops = LoopsOf(*this);
    if (loops.size() != 1) return 0;
    const std::vector<JMLipCoedge*> ring = Cycle(loops[0]);
    const bool throughClosedEdge = std::any_of(ring.begin(), ring.end(), [](const JMLipCoedge* c) {
        return c->Edge()->StartVertex() == c->Edge()->EndVertex();
    });
    if (throughClosedEdge) {
        // The kernel gives a face of a surface closed round its axis no
        // seam, so a ring's faces are told by their edges, not by vertices.
        std::vector<int> kernelLoops;
        if (pf::FaceAskLoops(face, kernelLoops) || kernelLoops.empty()) return 0;
        std::vector<bool> covered(ring.size(), false);
        for (int loop : kernelLoops) {
            std::vector<int> fins;
            if (pf::LoopAskFins(loop, fins)) return 0;
            for (int fin : fins) {
                int edge = 0;
                tagGPosition middle{};
                if (pf::FinAskEdge(fin, &edge) || EdgeMiddle(edge, &middle)) return 0;
                bool on = false;
                for (size_t k = 0; k < ring.size(); ++k)
                    if (OnLipEdge(ring[k]->Edge(), middle)) {
                        covered[k] = true;
                        on = true;
                    }
                if (!on) return 0;
            }
        }
        for (size_t k = 0; k < ring.size(); ++k)
            if (!covered[k] && ring[k]->Edge()->StartVertex() == ring[k]->Edge()->EndVertex()) return 0;
        return 1;
    }
    std::vector<int> kernelLoops, fins;
    if (pf::FaceAskLoops(face, kernelLoops) || kernelLoops.size() != 1) return 0;
    if (pf::LoopAskFins(kernelLoops[0], fins) || fins.size() == 1) return 0;
    const std::vector<JMLipCoedge*>& cycle = ring;
    for (int fin : fins) {
        int edge = 0;
        tagGPosition ends[2]{};
        if (pf::FinAskEdge(fin, &edge) || JMEdgeStartPosition(&ends[0], edge) || JMEdgeEndPosition(&ends[1], edge))
            return 0;
        for (const tagGPosition& p : ends) {
            const bool found = std::any_of(cycle.begin(), cycle.end(), [&](const JMLipCoedge* c) {
                return c->StartVertex() && McPositionEquals(c->StartVertex()->Position(), p);
            });
            if (!found) return 0;
        }
    }
    return 1;
}

int JMFaceHasEdgeBetween(int face, const tagGPosition& first, const tagGPosition& second) {
    std::vector<int> loops, fins;
    if (pf::FaceAskLoops(face, loops) || loops.size() != 1) return 0;
    if (pf::LoopAskFins(loops[0], fins)) return 0;
    for (int fin : fins) {
        int edge = 0;
        bool positive = true;
        tagGPosition a{}, b{};
        if (pf::FinAskEdge(fin, &edge) || pf::FinIsPositive(fin, &positive)) continue;
        if (JMEdgeStartPosition(&a, edge) || JMEdgeEndPosition(&b, edge)) continue;
        if (!positive) std::swap(a, b);
        if (McPositionEquals(a, first) && McPositionEquals(b, second)) return 1;
    }
    return 0;
}

// ---- edges of sheets ----

int JMArePositionsWithin(const tagGPosition& a, const tagGPosition& b, double tolerance) {
    return VectorLength(VectorDifference(b, a)) <= tolerance ? 1 : 0;
}

int JMDoEdgesShareEndPoints(int edgeP, int edgeQ, double tolerance) {
    if (!edgeP || !edgeQ) return 0;
    tagGPosition p0{}, p1{}, q0{}, q1{};
    if (JMEdgeStartPosition(&p0, edgeP) || JMEdgeEndPosition(&p1, edgeP)) return 0;
    if (JMEdgeStartPosition(&q0, edgeQ) || JMEdgeEndPosition(&q1, edgeQ)) return 0;
    if (JMArePositionsWithin(p0, q0, tolerance) && JMArePositionsWithin(p1, q1, tolerance)) return 1;
    if (JMArePositionsWithin(p0, q1, tolerance) && JMArePositionsWithin(p1, q0, tolerance)) return 1;
    return 0;
}

int JMMatchFaceEdges(int faceP, int faceQ, int* allMatched) {
    if (!allMatched) return kLipNullArgument;
    *allMatched = 0;
    std::vector<int> p, q;
    if (int err = pf::FaceAskEdges(faceP, p)) return err;
    if (int err = pf::FaceAskEdges(faceQ, q)) return err;
    if (p.size() != q.size()) return 0;
    *allMatched = 1;
    for (int e : p) {
        const auto f = std::find_if(q.begin(), q.end(),
                                    [&](int g) { return JMDoEdgesShareEndPoints(e, g, kLipEndFaceEdgeMatch) != 0; });
        if (f == q.end()) {
            *allMatched = 0;
            continue;
        }
        if (int err = JMSetLipAttribute(e, *f, kLipMatchAllEdges, kLipScopeTool)) return err;
    }
    return 0;
}

// ---- knit pairs ----

int JMCollectLipKnitPairs(JMLipFace* const faces[4], int* listA, int* listB) {
    if (!faces || !listA || !listB) return kLipNullArgument;
    *listA = *listB = 0;
    if (int err = pf::TagListCreate(listA)) return err;
    if (int err = pf::TagListCreate(listB)) return err;
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (!faces[i] || !faces[i]->Loops()) return kLipImpossible;
        for (JMLipCoedge* c : Cycle(faces[i]->Loops())) {
            const JMLipCoedge* partner = c->Partner();
            // Shared with a face visited before: listed from there.
            const JMLipFace* across = partner ? partner->Face() : nullptr;
            if (std::find(faces, faces + i, across) != faces + i) continue;
            if (!c->SheetEdge() || !partner || !partner->SheetEdge()) return kLipImpossible;
            ++count;
            if (int err = pf::TagListPut(*listA, count, c->SheetEdge())) return err;
            if (int err = pf::TagListPut(*listB, count, partner->SheetEdge())) return err;
        }
    }
    return 0;
}

}  // namespace plastic
