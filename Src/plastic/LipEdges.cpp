// The edges between the faces of a lip tool: intersections of a face's
// surface with a curve or with a neighbour's surface, and the shared edge
// inserted into both faces so that their loops close up.
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/RawVector.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {

namespace {

// Finds where two lip faces' surfaces meet and turns that curve into one edge belonging to both.
// IntersectWith intersects the surfaces, chooses the walking direction at the start from the
// previous neighbour's normal or from coedges already there, and looks for the finish on the next
// neighbour. AddEdgeAlongCurve does the same with a ready curve and turns to IntersectWith when
// that curve does not serve. Both end in AddSharedEdge, which copies the curve, settles the two
// vertices and works out parameter range and sense. Methods return 0 or an error code, and many
// failures are also kept in error_.
constexpr int kIntersectOptionsVersion = 1;
// Debug flags: the kernel checks and dumps of the lip engine, and the
// transmitted inputs of a failing intersection.
constexpr int kLipDebugCheckFlag = 3;
constexpr int kLipDebugTransmitFlag = 5;

// Deletes a kernel entity made on the way when it goes out of scope.
struct Temp {
    // Zero means nothing is held. Copying is deleted because two holders of one tag would both
    // delete the entity.
    int tag = 0;
    Temp() = default;
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    ~Temp() { Reset(); }
    // The held entity is deleted before the new tag is taken, so the new tag must differ from the
    // one already held.
    void Reset(int t = 0) {
        if (tag) pf::Delete(tag);
        tag = t;
    }
    int Release() {
        const int t = tag;
        tag = 0;
        return t;
    }
};

tagGVector Plain(const tagGUnitVector& u) { return tagGVector{u.x, u.y, u.z}; }
tagGVector Scaled(const tagGVector& v, double s) { return tagGVector{v.x * s, v.y * s, v.z * s}; }

// The unit tangent of the curve at the foot point of the position.
int UnitTangentAt(int curve, const tagGPosition& position, tagGVector* tangent) {
    double d[3] = {0, 0, 0};
    double t = 0;
    if (int err = JMCurveDerivativeAtPoint(curve, &position.x, d, &t)) return err;
    const tagGVector v{d[0], d[1], d[2]};
    const double length = VectorLength(v);
    // Written as a negated comparison so that a NaN length is refused together with zero; an
    // infinite length is caught by the second test. Past this point the division yields a true
    // unit vector.
    if (!(length > 0.0) || !std::isfinite(length)) return kLipImpossible;
    *tangent = Scaled(v, 1.0 / length);
    return 0;
}

tagGVector UnitCross(const tagGVector& a, const tagGVector& b) {
    const tagGVector c = CrossProduct(a, b);
    const double l = VectorLength(c);
    // Parallel inputs give a zero cross product, which is returned unscaled. SideRule then sees a
    // dot product of 0 and falls to the side its comparison assigns to zero.
    return l > 0.0 ? Scaled(c, 1.0 / l) : c;
}

// The direction in which the coedge leaves or reaches the position.
int CoedgeDirectionAt(const JMLipCoedge* coedge, const tagGPosition& position, tagGVector* direction) {
    const JMLipEdge* e = coedge->Edge();
    if (int err = UnitTangentAt(e->Curve(), position, direction)) return err;
    // Edge sense and coedge sense are two independent flips of the curve's own tangent. With both
    // reversed they cancel, and the direction is the curve's tangent again.
    if (!e->Sense()) *direction = Scaled(*direction, -1.0);
    if (coedge->Sense() != 1) *direction = Scaled(*direction, -1.0);
    return 0;
}

// The coedge of the face on the edge, or null.
JMLipCoedge* CoedgeOfFaceOn(const JMLipEdge* edge, const JMLipFace* face) {
    JMLipCoedge* first = edge->FirstCoedge();
    // Walks the partner ring from the first coedge. The ring may end in null or lead back to the
    // first, and both stop the loop.
    for (JMLipCoedge* c = first; c;) {
        if (c->Face() == face) return c;
        c = c->Partner();
        if (c == first) break;
    }
    return nullptr;
}

// The sign (+1 along T, -1 against it) the rule of a non-parallel coedge at
// the vertex gives; 0 when the coedge neither starts nor ends there.
int SideRule(const JMLipCoedge* coedge, const JMLipVertex* vertex, const tagGVector& t, const tagGVector& ct,
             const tagGVector& normal) {
    // With normal (0,0,1), T (1,0,0) and coedge direction (0,1,0), T x CT is (0,0,1), the dot
    // product is 1 and the result is -1. The end rule swaps the factors and also gives -1 for
    // these vectors. The two differ when the dot product is 0: +1 at a start, -1 at an end. A
    // coedge that starts and ends at the vertex is judged by its start.
    if (coedge->StartVertex() == vertex) return DotProduct(UnitCross(t, ct), normal) <= 0.0 ? 1 : -1;
    if (coedge->EndVertex() == vertex) return DotProduct(UnitCross(ct, t), normal) > 0.0 ? 1 : -1;
    return 0;
}

// Under the transmit flag: the untrimmed sheet of a surface and a wire of a
// curve over its interval, in the private diagnostics directory.
void TransmitSurface(int surface, const char* name) {
    if (!pf::DebugFlag(kLipDebugTransmitFlag) || !surface) return;
    JMLipFace probe(&surface, 1, 0.0, 0.0);
    int sheet = 0;
    // The sheet exists just for the dump, so it is deleted here whether or not the transmission
    // worked.
    if (probe.GetUntrimmedSheetBody(&sheet) == 0 && sheet) {
        (void)pf::TransmitDiagnosticBody(sheet, name);
        pf::Delete(sheet);
    }
}

int CurveWire(int curve, const GM_interval_t& interval, int* wire) {
    std::vector<int> edges;
    return pf::CurveMakeWireBody(curve, interval, kLipPointMatch, wire, edges);
}

void TransmitCurve(int curve, const char* name) {
    if (!pf::DebugFlag(kLipDebugTransmitFlag) || !curve) return;
    GM_interval_t whole{};
    int wire = 0;
    if (pf::CurveAskInterval(curve, &whole) == 0 && CurveWire(curve, whole, &wire) == 0 && wire) {
        (void)pf::TransmitDiagnosticBody(wire, name);
        pf::Delete(wire);
    }
}

// A failed class query becomes 0, which lets callers compare classes without handling an error of
// their own.
int ClassOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) ? 0 : cls;
}

// The pairs of sheets checked when a curve misses a surface.
int gIntersectionDumps = 0;

}  // namespace

// ---- a surface and a curve ----

int JMLipFace::IntersectCurve(int curve, const double interval[2], std::vector<tagGPosition>& points,
                              int* retried) {
    // Cleared before anything can fail, so a caller never sees points of an earlier call. No
    // crossing is not an error: the method then returns 0 with an empty list, and the callers
    // decide what that means.
    points.clear();
    if (!interval) return kLipNullArgument;
    GM_intersect_o_t options{};
    options.o_t_version = kIntersectOptionsVersion;
    options.unbounded = 0;
    std::vector<GM_intersection_t> hits;
    GM_interval_t range{{interval[0], interval[1]}};
    int err = pf::SurfIntersectCurve(surface_, curve, range, options, hits);
    TransmitSurface(surface_, "surface");
    TransmitCurve(curve, "curve");
    if (!err && hits.empty()) {
        // Sheet and wire of one miss share the surface tag and the counter in their names: the
        // first miss on surface 57 gives IntSheet_57_0 and IntCurve_57_0. The counter rises after
        // both, which keeps the pair together.
        if (pf::DebugFlag(kLipDebugCheckFlag)) {
            int sheet = 0, wire = 0;
            char name[64];
            if (GetUntrimmedSheetBody(&sheet) == 0 && sheet) {
                std::snprintf(name, sizeof name, "IntSheet_%d_%d", surface_, gIntersectionDumps);
                pf::DebugCheckBodyUnused(sheet, name);
                pf::Delete(sheet);
            }
            if (CurveWire(curve, range, &wire) == 0 && wire) {
                std::snprintf(name, sizeof name, "IntCurve_%d_%d", surface_, gIntersectionDumps);
                pf::DebugCheckBodyUnused(wire, name);
                pf::Delete(wire);
            }
            ++gIntersectionDumps;
        }
        // Lines, circles and ellipses get a second try over their whole interval, so returned
        // points may lie outside the interval the caller gave. Other curve classes keep the empty
        // result.
        int cls = 0;
        if (pf::AskClass(curve, &cls) == 0 &&
            (cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse)) {
            // Set as soon as the second try begins, even if it finds nothing. It is not cleared
            // elsewhere, so the caller must initialise it.
            if (retried) *retried = 1;
            GM_interval_t whole{};
            err = pf::CurveAskInterval(curve, &whole);
            if (!err) err = pf::SurfIntersectCurve(surface_, curve, whole, options, hits);
        }
    }
    if (err) {
        error_ = err;
        return err;
    }
    for (const GM_intersection_t& h : hits) points.push_back(pf::PositionOf(h.vector));
    return 0;
}

// ---- two surfaces ----

int JMLipFace::IntersectWith(JMLipFace* other, JMLipFace* previous, JMLipFace* next, const tagGPosition& start,
                             const tagGPosition* end, int modelEdge) {
    // The previous neighbour is needed in every case because the starting direction is judged
    // against its normal. The next neighbour may be null when the end point is already known.
    if (!other || !previous || (!end && !next)) return kLipNullArgument;
    // Makes a repeated call harmless: faces that already share an edge are left alone and 0 is
    // returned.
    if (SharesEdgeWith(other)) return 0;
    const auto fail = [&](int code) {
        error_ = code;
        return code;
    };

    GM_SURF_intersect_surf_o_t options{};
    options.o_t_version = kIntersectOptionsVersion;
    double box[6] = {0, 0, 0, 0, 0, 0};
    bool limited = false;
    // With two boxes the search is limited to their intersection, with one box to that box. If
    // BoxIntersection returns non-zero, or neither face has a box, the surfaces are intersected
    // without a limit.
    if (hasBox_ && other->hasBox_) {
        limited = BoxIntersection(box_, other->box_, box) == 0;
    } else if (hasBox_ || other->hasBox_) {
        std::memcpy(box, hasBox_ ? box_ : other->box_, sizeof box);
        limited = true;
    }
    if (limited) {
        options.have_box = 1;
        std::memcpy(options.box.coord, box, sizeof box);
    }
    options.have_position = 1;
    options.position = pf::KernelVector(start);

    // Holds the working curve for the whole method. AddSharedEdge makes its own copy, so this one
    // is deleted on return, after success as after failure.
    Temp curve;
    double range[2] = {0, 0};
    // Exactly one curve is wanted; a box that leaves none is dropped.
    const auto intersect = [&](GM_SURF_intersect_surf_o_t o, bool retryUnlimited) -> int {
        std::vector<pf::BoundedCurve> found;
        int err = pf::SurfIntersectSurf(surface_, other->surface_, o, found);
        if (!err && found.empty() && o.have_box && retryUnlimited) {
            o.have_box = 0;
            err = pf::SurfIntersectSurf(surface_, other->surface_, o, found);
        }
        if (err) return err;
        if (found.size() != 1) {
            // With several curves there is no ground for choosing one, so all of them are deleted
            // and the attempt fails. The curve held from an earlier attempt stays in place.
            for (const pf::BoundedCurve& c : found) pf::Delete(c.curve);
            return kLipImpossible;
        }
        // Reset also deletes the curve of an earlier attempt, which matters because this helper
        // can run again further down. Tag and range are replaced together and must stay a pair.
        curve.Reset(found[0].curve);
        range[0] = found[0].bounds.value[0];
        range[1] = found[0].bounds.value[1];
        return 0;
    };
    if (int err = intersect(options, true)) return fail(err);

    // The direction at the start: away from the previous neighbour's front.
    tagGVector t{};
    if (int err = UnitTangentAt(curve.tag, start, &t)) return fail(err);
    tagGUnitVector n1{};
    if (int err = previous->GetNormalAt(start, &n1)) return fail(err);
    const double d = DotProduct(t, Plain(n1));
    int sign = 1;
    if (std::fabs(d) >= kLipZeroLength) {
        // The edge must leave against the previous neighbour's normal. If the tangent has a dot
        // product of 0.7 with it, the sign is -1 and the walking direction has -0.7.
        sign = d > 0 ? -1 : 1;
    } else {
        // The tangent lies in the previous surface here, so its normal cannot decide. The edges
        // already meeting at the start vertex are used instead.
        JMLipVertex* v = nullptr;
        if (int err = FindOrMakeVertex(start, &v)) return fail(err);
        if (v->EdgeCount() == 0) {
            // A vertex without edges was made just for this lookup, and taking and giving back one
            // reference lets it go. It must not be used afterwards; the sign then rests on the
            // tiny dot product alone.
            JMLipTopolEntity::AddRef(v);
            JMLipTopolEntity::Release(v);
            sign = d < 0 ? 1 : -1;
        } else {
            JMLipCoedge* mine = nullptr;
            JMLipCoedge* theirs = nullptr;
            int nMine = 0, nTheirs = 0;
            for (int i = 0; i < v->EdgeCount(); ++i) {
                if (JMLipCoedge* c = CoedgeOfFaceOn(v->Edge(i), this)) {
                    mine = c;
                    ++nMine;
                }
                if (JMLipCoedge* c = CoedgeOfFaceOn(v->Edge(i), other)) {
                    theirs = c;
                    ++nTheirs;
                }
            }
            // The rules below compare against one coedge per face. This face must have exactly one
            // at the vertex, and the other face may have one or none.
            if (nMine != 1 || nTheirs > 1) return fail(kLipImpossible);
            tagGVector ct{};
            if (int err = CoedgeDirectionAt(mine, start, &ct)) return fail(err);
            const double dd = DotProduct(ct, t);
            // A dot product of two unit vectors near 1 or -1 means the coedge runs along the new
            // curve. Otherwise the two span a plane and SideRule can decide with this face's
            // normal.
            if (std::fabs(std::fabs(dd) - 1.0) >= kLipZeroLength) {
                tagGUnitVector n{};
                if (int err = GetNormalAt(start, &n)) return fail(err);
                sign = SideRule(mine, v, t, ct, Plain(n));
                if (!sign) return fail(kLipImpossible);
            } else if (!theirs) {
                // The new edge is a straight continuation of the existing one. With dd = 1, an
                // edge that starts at the vertex gives -1 and one that does not gives +1.
                const double s = mine->Edge()->StartVertex() == v ? -dd : dd;
                sign = s > 0 ? 1 : -1;
            } else {
                tagGVector ct2{};
                if (int err = CoedgeDirectionAt(theirs, start, &ct2)) return fail(err);
                const double dd2 = DotProduct(ct2, t);
                // If the other face's coedge is parallel as well, neither face offers a side to
                // judge by and the sign of this face's dot product is taken. If it is not
                // parallel, SideRule decides with the other face's coedge and normal.
                if (std::fabs(std::fabs(dd2) - 1.0) < kLipZeroLength) {
                    sign = dd > 0 ? 1 : -1;
                } else {
                    tagGUnitVector n2{};
                    if (int err = other->GetNormalAt(start, &n2)) return fail(err);
                    sign = SideRule(theirs, v, t, ct2, Plain(n2));
                    if (!sign) return fail(kLipImpossible);
                }
            }
        }
    }

    tagGPosition finish{};
    if (end) {
        // Towards the next neighbour's front where the curve crosses it.
        finish = *end;
        if (next) {
            tagGVector t2{};
            tagGUnitVector n3{};
            if (int err = UnitTangentAt(curve.tag, *end, &t2)) return fail(err);
            if (int err = next->GetNormalAt(*end, &n3)) return fail(err);
            const double dd3 = DotProduct(t2, Plain(n3));
            // The finish is reached along the next neighbour's normal, the reverse of the rule at
            // the start. A clear crossing overrides the sign found there; a tangent one leaves it
            // as it was.
            if (std::fabs(dd3) > kLipZeroLength) sign = dd3 > 0 ? 1 : -1;
        }
    } else {
        // The finish is sought within the bounds of the curve found, not on its full extent,
        // although IntersectCurve may widen the search for lines, circles and ellipses.
        std::vector<tagGPosition> hits;
        if (int err = next->IntersectCurve(curve.tag, range, hits, nullptr)) return fail(err);
        // The box may have cut the curve before it reaches the next neighbour, so the surfaces are
        // intersected again without it. The retry flag is false because there is no box left to
        // drop.
        if (hits.empty() && limited) {
            GM_SURF_intersect_surf_o_t unlimited = options;
            unlimited.have_box = 0;
            if (int err = intersect(unlimited, false)) return fail(err);
            if (int err = next->IntersectCurve(curve.tag, range, hits, nullptr)) return fail(err);
        }
        // A previous neighbour on a B-surface that stops the curve short:
        // widened, the next neighbour made again from it, and the curve
        // found and followed afresh.
        if (hits.empty() && ClassOf(previous->Surface()) == GM_CLASS_bsurf) {
            // The repair gives both neighbours new surfaces, and they keep them even if a later
            // step here fails. The old curve and range are therefore not reused.
            if (int err = JMRepairBSurfaceNeighbour(previous, next)) return fail(err);
            if (int err = intersect(options, false)) return fail(err);
            if (int err = next->IntersectCurve(curve.tag, range, hits, nullptr)) return fail(err);
        }
        if (hits.empty()) return fail(kLipImpossible);
        // A single crossing is taken without testing its direction; the test below serves to
        // choose among several.
        if (hits.size() == 1) {
            finish = hits[0];
        } else {
            std::vector<tagGPosition> kept;
            for (const tagGPosition& q : hits) {
                tagGVector tq{};
                tagGUnitVector nq{};
                if (int err = UnitTangentAt(curve.tag, q, &tq)) return fail(err);
                if (int err = next->GetNormalAt(q, &nq)) return fail(err);
                const double x = DotProduct(tq, Plain(nq));
                // Keeps crossings that run along the next neighbour's normal in the walking
                // direction, and those nearly tangent to it. With sign -1, x = -0.8 stays and x =
                // 0.8 goes.
                if (std::fabs(x) < kLipZeroLength || (sign > 0 ? x > 0 : x < 0)) kept.push_back(q);
            }
            if (kept.empty()) return fail(kLipImpossible);
            if (kept.size() == 1) {
                finish = kept[0];
            } else if (int err = JMNearestPointAlongCurve(start, curve.tag, Scaled(t, sign), kept, &finish)) {
                return fail(err);
            }
        }
    }
    const tagGVector direction = Scaled(t, sign);
    return AddSharedEdge(other, curve.tag, start, finish, &direction, modelEdge);
}

// ---- a previous neighbour on a B-surface ----

int JMRepairBSurfaceNeighbour(JMLipFace* previous, JMLipFace* next) {
    if (!previous || !next) return kLipNullArgument;
    if (ClassOf(previous->Surface()) != GM_CLASS_bsurf) return kLipImpossible;
    // The distance the next neighbour lies at: its own when it was made as
    // the previous neighbour's offset (the cap offset lies at the height,
    // not the width).
    double w = -previous->Width();
    if (const auto* sideOff = dynamic_cast<const JMLipSideFaceOff*>(next); sideOff && sideOff->BaseFace() == previous)
        w = sideOff->Width();
    else if (const auto* capOff = dynamic_cast<const JMLipCapFaceOff*>(next); capOff && capOff->BaseFace() == previous)
        w = capOff->Distance();
    // The distance sets both the widening and the offset, so zero or a non-finite value would
    // leave nothing to build.
    if (!std::isfinite(w) || std::fabs(w) < kLipZeroLength) return kLipImpossible;
    const int sense = previous->Sense();

    Temp extended;
    if (int err = pf::Copy(previous->Surface(), &extended.tag)) return err;
    // The sign of the distance matters for the offset side but not for the widening: a distance of
    // -3 gives a reach of 6.
    const double reach = 2 * std::fabs(w);
    const double lengths[4] = {0, reach, 0, reach};
    if (int err = JMExtendBSurface(&extended.tag, lengths)) return err;
    {
        // The neighbour takes a copy; the widened surface stays to be offset.
        int held = extended.tag;
        if (int err = previous->SetSurface(&held, sense)) return err;
    }
    Temp offset;
    bool made = false;
    int err = JMOffsetSurfaceOnSide(previous->Surface(), w, sense, false, &offset.tag, &made);
    // The other side is tried just when the failed call set its flag; a failure without the flag
    // is returned as it is.
    if (err && made) err = JMOffsetSurfaceOnSide(previous->Surface(), -w, sense, false, &offset.tag, &made);
    if (err) return err;
    {
        int held = offset.tag;
        // The next neighbour gets the opposite sense to the previous one: 1 becomes 0 and 0
        // becomes 1.
        if (int e = next->SetSurface(&held, sense ? 0 : 1)) return e;
    }
    TransmitSurface(previous->Surface(), "startFace");
    TransmitSurface(next->Surface(), "endFace");
    return 0;
}

// ---- a given curve ----

int JMLipFace::AddEdgeAlongCurve(JMLipFace* other, JMLipFace* previous, JMLipFace* next, int curve,
                                 const double interval[2], int reverse, const tagGPosition& start, int modelEdge,
                                 int* fallback) {
    // Unlike in IntersectWith, the next neighbour is required, because the fallback passes no end
    // point and has to find the finish on it.
    if (!other || !previous || !next || !interval) return kLipNullArgument;
    if (SharesEdgeWith(other)) return 0;
    // The fallback computes its own curve from the two surfaces and passes 0 for the model edge,
    // so an edge made this way carries none.
    const auto fallBack = [&]() { return IntersectWith(other, previous, next, start, nullptr, 0); };
    tagGUnitVector n1{};
    tagGVector d{};
    if (int err = previous->GetNormalAt(start, &n1)) return err;
    if (int err = UnitTangentAt(curve, start, &d)) {
        error_ = err;
        return err;
    }
    if (reverse) d = Scaled(d, -1.0);
    // Walking this way would lead into the previous neighbour's front, so the given curve is
    // dropped for the computed intersection.
    if (DotProduct(d, Plain(n1)) > kLipZeroLength) return fallBack();

    std::vector<tagGPosition> hits;
    // The fallback flag doubles as the retry flag here. It can become 1 although the given curve
    // is used in the end, when the finish was found on the whole curve.
    if (int err = next->IntersectCurve(curve, interval, hits, fallback)) {
        error_ = err;
        return err;
    }
    tagGPosition finish{};
    if (hits.empty()) {
        if (fallback) *fallback = 1;
        return fallBack();
    }
    if (hits.size() == 1) {
        finish = hits[0];
    } else {
        std::vector<tagGPosition> kept;
        for (const tagGPosition& q : hits) {
            tagGVector tq{};
            tagGUnitVector nq{};
            // A crossing whose tangent or normal cannot be had is passed over here, whereas
            // IntersectWith fails on it.
            if (UnitTangentAt(curve, q, &tq) || next->GetNormalAt(q, &nq)) continue;
            if (reverse) tq = Scaled(tq, -1.0);
            const double x = DotProduct(tq, Plain(nq));
            // The tangent has already been turned into the walking direction, so a positive dot
            // product means the same as the sign test in IntersectWith.
            if (std::fabs(x) < kLipZeroLength || x > 0) kept.push_back(q);
        }
        if (kept.empty()) {
            if (fallback) *fallback = 1;
            return fallBack();
        }
        if (kept.size() == 1) {
            finish = kept[0];
        } else if (int err = JMNearestPointAlongCurve(start, curve, d, kept, &finish)) {
            error_ = err;
            return err;
        }
    }
    return AddSharedEdge(other, curve, start, finish, &d, modelEdge);
}

// ---- the shared edge ----

int JMLipFace::AddSharedEdge(JMLipFace* other, int curve, const tagGPosition& start, const tagGPosition& end,
                             const tagGVector* direction, int modelEdge) {
    if (!other) return kLipNullArgument;
    const auto fail = [&](int code) {
        error_ = code;
        return code;
    };
    Temp copy;
    if (int err = pf::Copy(curve, &copy.tag)) return fail(err);
    GM_interval_t whole{};
    if (int err = pf::CurveAskInterval(copy.tag, &whole)) return fail(err);
    const double t0 = whole.value[0], t1 = whole.value[1];
    tagGPosition p0{}, p1{};
    if (int err = pf::CurveEval(copy.tag, t0, &p0)) return fail(err);
    if (int err = pf::CurveEval(copy.tag, t1, &p1)) return fail(err);
    const bool closedCurve = McPositionEquals(p0, p1);

    // A vertex of either face at the position is the edge's vertex there.
    const auto vertexAt = [&](const tagGPosition& p, JMLipVertex** v) {
        if (int err = FindOrMakeVertex(p, v)) return err;
        // No edges means the vertex is not yet part of this face's loop, so the other face's
        // vertex is preferred if it has edges. Without this the faces would meet at two separate
        // vertices in one place. The one not chosen is let go.
        if ((*v)->EdgeCount() == 0) {
            JMLipVertex* theirs = nullptr;
            if (int err = other->FindOrMakeVertex(p, &theirs)) return err;
            if (theirs->EdgeCount() > 0) {
                JMLipTopolEntity::AddRef(*v);
                JMLipTopolEntity::Release(*v);
                *v = theirs;
            } else {
                JMLipTopolEntity::AddRef(theirs);
                JMLipTopolEntity::Release(theirs);
            }
        }
        return 0;
    };
    JMLipVertex* v1 = nullptr;
    JMLipVertex* v2 = nullptr;
    if (int err = vertexAt(start, &v1)) return fail(err);
    if (int err = vertexAt(end, &v2)) {
        // Nothing else holds a start vertex without edges, so it is let go before the error is
        // returned.
        if (v1->EdgeCount() == 0) {
            JMLipTopolEntity::AddRef(v1);
            JMLipTopolEntity::Release(v1);
        }
        return fail(err);
    }
    // Start and finish in the same place must be one vertex, as on an edge that closes on itself.
    // The second is replaced by the first.
    if (v1 != v2 && pf::AreVectorsEqual(v2->Position(), v1->Position())) {
        JMLipTopolEntity::AddRef(v2);
        JMLipTopolEntity::Release(v2);
        v2 = v1;
    }

    double range[2] = {t0, t1};
    int sense = 1;
    if (direction) {
        double deriv[3] = {0, 0, 0};
        double u1 = 0, u2 = 0, t = 0;
        int err = JMCurveDerivativeAtPoint(copy.tag, &start.x, deriv, &t);
        if (!err) err = JMParametrizeVector(copy.tag, &start.x, &u1);
        if (!err) err = JMParametrizeVector(copy.tag, &end.x, &u2);
        if (err) {
            for (JMLipVertex* v : {v1, v2})
                if (v->EdgeCount() == 0 && (v == v1 || v2 != v1)) {
                    JMLipTopolEntity::AddRef(v);
                    JMLipTopolEntity::Release(v);
                }
            return fail(err);
        }
        bool reversed = DotProduct(tagGVector{deriv[0], deriv[1], deriv[2]}, *direction) < 0;
        // After the swap the first value is where the range begins in parameter order. A walk
        // against the parameter from 8 to 3 becomes 3 to 8 with sense 0.
        if (reversed) std::swap(u1, u2);
        // On a closed curve over 0 to 10, a forward walk from 8 to 3 crosses the seam, so the end
        // becomes 13. Equal parameters become a full turn, 4 to 14. On an open curve a forward
        // walk from 8 to 3 cannot exist, so the range becomes 3 to 8 and the sense flips.
        if (u2 <= u1) {
            if (closedCurve) {
                u2 += t1 - t0;
            } else {
                std::swap(u1, u2);
                reversed = !reversed;
            }
        }
        range[0] = u1;
        range[1] = u2;
        sense = reversed ? 0 : 1;
    }
    JMLipEdge* edge = new JMLipEdge(copy.tag, range, sense, v1, v2);
    if (modelEdge) edge->SetModelEdge(modelEdge);
    // Both faces receive the same edge object, which is what SharesEdgeWith can find on a later
    // call.
    AddEdge(edge);
    other->AddEdge(edge);
    return 0;
}

// Compares candidates by parameter difference, not by arc length. On a closed curve the difference
// is measured the way the direction walks; on an open one, candidates behind the position count by
// plain distance.
int JMNearestPointAlongCurve(const tagGPosition& position, int curve, const tagGVector& direction,
                             const std::vector<tagGPosition>& candidates, tagGPosition* chosen) {
    if (!chosen) return kLipNullArgument;
    if (candidates.empty()) return kLipImpossible;
    GM_interval_t whole{};
    if (int err = pf::CurveAskInterval(curve, &whole)) return err;
    const double t0 = whole.value[0], t1 = whole.value[1];
    tagGPosition p0{}, p1{};
    if (int err = pf::CurveEval(curve, t0, &p0)) return err;
    if (int err = pf::CurveEval(curve, t1, &p1)) return err;
    const bool closed = McPositionEquals(p0, p1);
    double deriv[3] = {0, 0, 0};
    double tp = 0;
    if (int err = JMCurveDerivativeAtPoint(curve, &position.x, deriv, &tp)) return err;
    // Overwrites the parameter from the derivative call, so that position and candidates are
    // measured by the same function.
    if (int err = JMParametrizeVector(curve, &position.x, &tp)) return err;
    const bool back = DotProduct(tagGVector{deriv[0], deriv[1], deriv[2]}, direction) < 0;
    double best = 0;
    int bestIndex = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        double ti = 0;
        if (int err = JMParametrizeVector(curve, &candidates[i].x, &ti)) return err;
        if (closed && ti < t0) ti += t1 - t0;
        double x = std::fabs(ti - tp);
        // Walking backward over 0 to 10 from 3, a candidate at 9 is reached through the seam: the
        // plain difference 6 becomes 4. The forward case mirrors this: from 8 to 2 the difference
        // 6 also becomes 4.
        if (closed && back && ti > tp) x = (t1 - t0) - x;
        // Walking forward on a closed curve, a candidate behind the start is
        // reached after going round.
        if (closed && !back && ti < tp) x = (t1 - t0) - x;
        // The strict comparison keeps the earlier candidate on a tie.
        if (bestIndex < 0 || x < best) {
            best = x;
            bestIndex = static_cast<int>(i);
        }
    }
    *chosen = candidates[bestIndex];
    return 0;
}

}  // namespace plastic
