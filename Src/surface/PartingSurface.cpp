// The parting surface on the recompute skeleton. The parting-line edges
// (proxies, tokenised for the recompute in the name of the features that
// own them) are ordered into one chain from the start edge; each edge gives
// a ruled strip out to its outer curve: p + L n, n = unit(T x d) (or its
// opposite), T along the chain. A straight edge's outer curve is the segment
// between its mitre points, where the outer curves of neighbouring edges
// meet at a corner (p + L (n1 + n2) / (1 + n1 . n2)); an arc in a plane
// square to the direction gives the concentric arc r +/- L, or a point when
// that radius is zero. Any other edge (an arc meeting a neighbour at a
// corner, an arc out of that plane, an ellipse, a B-curve) gets a B-curve
// through its offset points, the mitre corrections spread linearly along its
// parameter, refined until it keeps within the fit tolerance between them.
// The strips are lofted (ruled) and sewn into one sheet; each strip is named
// from the token of its parting-line edge.
#include "surface/PartingSurface.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSheets.h"
#include "frame/PlatformSplines.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/Vectors.h"
#include "surface/ProxyInput.h"

namespace surface {
namespace {

using tb::frame::CrossProduct;
using tb::frame::DotProduct;
using tb::frame::VectorLength;

constexpr const char* kPfFunction = "JMPartingSurfaceAssocFunc";
constexpr const char* kPfDebugName = "PartingSurfaceFinal";
constexpr const char* kPfBindFunction = "PartingSurfaceTokenCompareFunc";
constexpr int kPfInputs = 13;
constexpr int kPfInEdges = 2;
constexpr int kPfInPlane = 3;
constexpr int kPfInSide = 5;
constexpr int kPfInStart = 6;
constexpr int kPfInLength = 7;

constexpr int kPfErrorLength = 17;
constexpr int kPfErrorNoSide = 21;
constexpr int kPfErrorBadSide = 22;
constexpr int kPfErrorNoStart = 192;
constexpr int kPfErrorNoPlane = 753;
constexpr int kPfErrorNoEdges = 3401;
// The strips' own failures: curve preparation, an unusable outer curve, no
// strip, a sewing that does not give one body.
constexpr int kPfOwnFailure = 948;

constexpr int kPfSideOne = 1, kPfSideTwo = 2;
constexpr double kPfSewTolerance = 0.001;
constexpr double kPfWireTolerance = 1e-5;
constexpr double kPfCurveWireTolerance = 1e-6;
constexpr double kPfLoftTolerance = 1e-5;
// Below this 1 + n1 . n2 the corner turns back on itself: no mitre.
constexpr double kPfMitreLimit = 0.03;
constexpr int kPfKeyLength = 16;

tagGPosition Moved(const tagGPosition& p, const tagGVector& v, double s = 1.0) {
    return McMakePosition(p.x + s * v.x, p.y + s * v.y, p.z + s * v.z);
}
tagGVector Between(const tagGPosition& a, const tagGPosition& b) { return McMakeVector(b.x - a.x, b.y - a.y, b.z - a.z); }
double Distance(const tagGPosition& a, const tagGPosition& b) { return VectorLength(Between(a, b)); }
tagGVector Unit(const tagGVector& v) {
    const double l = VectorLength(v);
    return l > 0 ? McMakeVector(v.x / l, v.y / l, v.z / l) : McMakeVector(0, 0, 0);
}

// One parting-line edge as the chain runs along it.
struct PfPiece {
    int edge = 0;
    bool arc = false;               // else a line, unless general
    bool general = false;           // neither: the outer curve is fitted
    int curve = 0;                  // the edge's curve
    double ta = 0, tb = 0;          // its parameters at the start and end along the chain
    tagGPosition p0{}, p1{};        // start and end along the chain
    tagGVector t0{}, t1{};          // unit tangents there, along the chain
    tagGPosition centre{};          // arc
    tagGVector axis{};              // arc: unit axis, turning along the chain
    double radius = 0, sweep = 0;   // arc
    tagGVector n0{}, n1{};          // unit outward sides at the ends
    tagGPosition q0{}, q1{};        // outer ends (mitre points)
};

// The geometry of an edge along the chain: a line, or an arc of a circle;
// anything else answers kPfOwnFailure.
int ReadPiece(int edge, bool forward, PfPiece* piece) {
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &curve, &interval, &sense)) return err;
    int cls = 0;
    if (int err = pf::AskClass(curve, &cls)) return err;
    tagGPosition a{}, b{};
    tagGVector ta{}, tb{};
    if (int err = pf::CurveEvalWithTangent(curve, interval.value[0], &a, &ta)) return err;
    if (int err = pf::CurveEvalWithTangent(curve, interval.value[1], &b, &tb)) return err;
    // the curve's own direction, turned to the edge's and then the chain's
    const bool along = sense == forward;
    piece->edge = edge;
    piece->general = cls != GM_CLASS_line && cls != GM_CLASS_circle;
    piece->curve = curve;
    piece->ta = interval.value[along ? 0 : 1];
    piece->tb = interval.value[along ? 1 : 0];
    piece->p0 = along ? a : b;
    piece->p1 = along ? b : a;
    piece->t0 = Unit(along ? ta : tagGVector{-tb.x, -tb.y, -tb.z});
    piece->t1 = Unit(along ? tb : tagGVector{-ta.x, -ta.y, -ta.z});
    if (cls == GM_CLASS_circle) {
        GM_CIRCLE_sf_t sf{};
        if (int err = pf::CircleAsk(curve, &sf)) return err;
        piece->arc = true;
        piece->centre = McMakePosition(sf.basis_set.location.coord[0], sf.basis_set.location.coord[1],
                                       sf.basis_set.location.coord[2]);
        const tagGVector axis = McMakeVector(sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1],
                                             sf.basis_set.axis.coord[2]);
        piece->axis = Unit(along ? axis : tagGVector{-axis.x, -axis.y, -axis.z});
        piece->radius = sf.radius;
        piece->sweep = std::fabs(interval.value[1] - interval.value[0]);
    }
    return 0;
}

// The end positions of an edge: its vertices', or for a ring edge without
// vertices the start of its curve's interval, twice.
bool EdgeEnds(int edge, tagGPosition* a, tagGPosition* b) {
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) != 0) return false;
    if (!v[0] && !v[1]) {
        int curve = 0;
        GM_interval_t interval{};
        bool sense = true;
        if (pf::EdgeAskGeometry(edge, &curve, &interval, &sense) != 0) return false;
        if (pf::CurveEval(curve, interval.value[sense ? 0 : 1], a) != 0) return false;
        *b = *a;
        return true;
    }
    if (!v[0] || !v[1]) return false;
    return pf::VertexPosition(v[0], a) == 0 && pf::VertexPosition(v[1], b) == 0;
}

// The edges in chain order from the start edge, away from the start vertex
// (from the edge's first vertex without one), each with its sense.
int OrderChain(const std::vector<int>& edges, int startEdge, int startVertex, std::vector<PfPiece>& pieces,
               bool* closed) {
    const double tol = McGetDistanceTolerance();
    std::vector<int> left(edges);
    auto ends = [](int edge, tagGPosition* a, tagGPosition* b) { return EdgeEnds(edge, a, b); };
    if (std::find(left.begin(), left.end(), startEdge) == left.end()) return kPfOwnFailure;
    tagGPosition a{}, b{};
    if (!ends(startEdge, &a, &b)) return kPfOwnFailure;
    bool forward = true;
    if (startVertex) {
        tagGPosition s{};
        if (pf::VertexPosition(startVertex, &s) != 0) return kPfOwnFailure;
        if (Distance(s, b) <= tol && Distance(s, a) > tol) forward = false;
    }
    int edge = startEdge;
    for (;;) {
        PfPiece piece;
        if (int err = ReadPiece(edge, forward, &piece)) return err;
        left.erase(std::find(left.begin(), left.end(), edge));
        pieces.push_back(piece);
        if (left.empty()) break;
        const tagGPosition at = piece.p1;
        edge = 0;
        for (int e : left) {
            if (!ends(e, &a, &b)) return kPfOwnFailure;
            if (Distance(a, at) <= tol) {
                edge = e, forward = true;
                break;
            }
            if (Distance(b, at) <= tol) {
                edge = e, forward = false;
                break;
            }
        }
        if (!edge) return kPfOwnFailure;  // the edges do not make one chain
    }
    *closed = Distance(pieces.front().p0, pieces.back().p1) <= tol;
    return 0;
}

// The outer ends: the side at each end, mitred with the neighbour's.
int MitreEnds(std::vector<PfPiece>& pieces, bool closed, const tagGVector& d, double length, int sideFlag) {
    const double tol = McGetDistanceTolerance();
    for (PfPiece& p : pieces) {
        const tagGVector a = CrossProduct(p.t0, d), b = CrossProduct(p.t1, d);
        if (VectorLength(a) < tol || VectorLength(b) < tol) return kPfOwnFailure;  // runs along the direction
        p.n0 = Unit(sideFlag ? tagGVector{-a.x, -a.y, -a.z} : a);
        p.n1 = Unit(sideFlag ? tagGVector{-b.x, -b.y, -b.z} : b);
        if (p.arc && std::fabs(std::fabs(DotProduct(p.axis, d)) - 1.0) > 1e-9) {
            // an arc out of the plane square to the direction: no concentric offset
            p.arc = false;
            p.general = true;
        }
        p.q0 = Moved(p.p0, p.n0, length);
        p.q1 = Moved(p.p1, p.n1, length);
    }
    const size_t n = pieces.size();
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        PfPiece& a = pieces[i];
        PfPiece& b = pieces[(i + 1) % n];
        if (n == 1) break;
        const double c = 1.0 + DotProduct(a.n1, b.n0);
        if (c < kPfMitreLimit) return kPfOwnFailure;
        const tagGVector m = McMakeVector((a.n1.x + b.n0.x) / c, (a.n1.y + b.n0.y) / c, (a.n1.z + b.n0.z) / c);
        a.q1 = b.q0 = Moved(a.p1, m, length);
    }
    return 0;
}

// The vertex of a section at its start position; a closed section of one
// ring edge gets a vertex imprinted there. 0, a kernel error or 948.
int StartVertexOf(int section, const tagGPosition& start, int* vertex) {
    const double tol = McGetDistanceTolerance();
    *vertex = 0;
    std::vector<int> vertices;
    if (int err = pf::BodyAskVertices(section, vertices)) return err;
    for (int v : vertices) {
        tagGPosition at{};
        if (pf::VertexPosition(v, &at) == 0 && Distance(at, start) <= tol) *vertex = v;
    }
    if (*vertex) return 0;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(section, edges)) return err;
    if (edges.size() != 1 || !vertices.empty()) return kPfOwnFailure;
    int piece = 0;
    if (int err = pf::EdgeImprintPoint(edges.front(), start, vertex, &piece)) return err;
    return *vertex ? 0 : kPfOwnFailure;
}

// Where the outer curve of a general piece runs: the offset of the edge at
// the chain parameter u in [0, 1], its mitre corrections spread linearly.
class PfOffset {
public:
    PfOffset(const PfPiece& p, const tagGVector& d, double length, int sideFlag)
        : p_(p), d_(d), length_(length), side_(sideFlag ? -1.0 : 1.0) {
        const tagGPosition plain0 = Moved(p.p0, p.n0, length), plain1 = Moved(p.p1, p.n1, length);
        c0_ = Between(plain0, p.q0);
        c1_ = Between(plain1, p.q1);
    }
    // 0, a kernel error, or kPfOwnFailure where the edge runs along the
    // direction or the outer point is not out on the strip's side of the
    // edge (a mitre correction cancelling the offset).
    int At(double u, tagGPosition* inner, tagGPosition* outer) const {
        const double t = p_.ta + u * (p_.tb - p_.ta);
        tagGVector tangent{};
        if (int err = pf::CurveEvalWithTangent(p_.curve, t, inner, &tangent)) return err;
        const double sense = p_.tb >= p_.ta ? side_ : -side_;
        const tagGVector n = CrossProduct(tangent, d_);
        if (VectorLength(n) < McGetDistanceTolerance()) return kPfOwnFailure;
        const tagGVector m = Unit(n);
        const tagGVector c = McMakeVector((1 - u) * c0_.x + u * c1_.x, (1 - u) * c0_.y + u * c1_.y,
                                          (1 - u) * c0_.z + u * c1_.z);
        *outer = Moved(Moved(*inner, m, sense * length_), c);
        if (sense * DotProduct(Between(*inner, *outer), m) <= McGetDistanceTolerance()) return kPfOwnFailure;
        return 0;
    }

private:
    const PfPiece& p_;
    tagGVector d_;
    double length_, side_;
    tagGVector c0_{}, c1_{};
};

constexpr int kPfFitFirstSamples = 16;
constexpr int kPfFitMostSamples = 4096;
constexpr int kPfFitSearchSteps = 40;

// The distance from a position to the outer curve between u0 and u1 (a
// golden-section search, the curve being near the position there).
int DistanceToOffset(const PfOffset& offset, double u0, double u1, const tagGPosition& x, double* distance) {
    constexpr double kGolden = 0.6180339887498949;
    double a = u0, b = u1;
    tagGPosition inner{}, at{};
    auto gap = [&](double u, double* g) {
        if (int err = offset.At(u, &inner, &at)) return err;
        *g = Distance(at, x);
        return 0;
    };
    double c = b - kGolden * (b - a), e = a + kGolden * (b - a), gc = 0, ge = 0;
    if (int err = gap(c, &gc)) return err;
    if (int err = gap(e, &ge)) return err;
    for (int i = 0; i < kPfFitSearchSteps; ++i) {
        if (gc < ge) {
            b = e, e = c, ge = gc;
            c = b - kGolden * (b - a);
            if (int err = gap(c, &gc)) return err;
        } else {
            a = c, c = e, gc = ge;
            e = a + kGolden * (b - a);
            if (int err = gap(e, &ge)) return err;
        }
    }
    *distance = std::min(gc, ge);
    return 0;
}

// The outer curve of a general piece: a B-curve through its offset points
// (periodic for a ring), refined until the curve keeps within the fit
// tolerance of the offset midway between them. An offset that turns back
// against the edge (an inward length beyond the edge's curvature) or
// collapses answers kPfOwnFailure.
int FittedOuterCurve(const PfPiece& p, const tagGVector& d, double length, int sideFlag, bool ring, int* curve,
                     GM_interval_t* interval) {
    *curve = 0;
    const double tol = McGetDistanceTolerance();
    const PfOffset offset(p, d, length, sideFlag);
    for (int n = kPfFitFirstSamples; n <= kPfFitMostSamples; n *= 2) {
        std::vector<tagGPosition> inner(static_cast<size_t>(n) + 1), outer(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i)
            if (int err = offset.At(static_cast<double>(i) / n, &inner[static_cast<size_t>(i)],
                                    &outer[static_cast<size_t>(i)]))
                return err;
        std::vector<double> chord(1, 0.0);
        for (size_t i = 0; i + 1 < outer.size(); ++i) {
            const tagGVector run = Between(outer[i], outer[i + 1]);
            if (VectorLength(run) <= tol || DotProduct(run, Between(inner[i], inner[i + 1])) <= 0)
                return kPfOwnFailure;
            chord.push_back(chord.back() + VectorLength(run));
        }
        // unit end derivatives along the offset, from a short step inside
        constexpr double kStep = 1e-6;
        tagGPosition ignored{}, near0{}, near1{};
        if (int err = offset.At(kStep, &ignored, &near0)) return err;
        if (int err = offset.At(1 - kStep, &ignored, &near1)) return err;
        const tagGVector d0 = Unit(Between(outer.front(), near0)), d1 = Unit(Between(near1, outer.back()));
        if (VectorLength(d0) == 0 || VectorLength(d1) == 0) return kPfOwnFailure;
        const int condition = ring ? GM_BCURVE_end_periodic : GM_BCURVE_end_derivative;
        int fitted = 0;
        if (int err = pf::BCurveCreateSplinewise(outer, condition, condition, d0, d1, &fitted)) return err;
        double worst = 0;
        for (int i = 0; i < n && worst <= McGetFitTolerance(); ++i) {
            const size_t k = static_cast<size_t>(i);
            tagGPosition mid{};
            double gap = 0;
            int err = pf::CurveEval(fitted, 0.5 * (chord[k] + chord[k + 1]), &mid);
            if (!err)
                err = DistanceToOffset(offset, static_cast<double>(i) / n, static_cast<double>(i + 1) / n, mid, &gap);
            if (err) {
                pf::Delete(fitted);
                return err;
            }
            worst = std::max(worst, gap);
        }
        if (worst <= McGetFitTolerance()) {
            if (int err = pf::CurveAskInterval(fitted, interval)) {
                pf::Delete(fitted);
                return err;
            }
            *curve = fitted;
            return 0;
        }
        pf::Delete(fitted);
    }
    return kPfOwnFailure;
}

// The section at the outer side of a piece: a wire of its outer segment or
// arc from q0, or a point body (*point set). 0, a kernel error or 948.
int OuterSection(const PfPiece& p, const tagGVector& d, double length, int sideFlag, bool ring, int* wire,
                 int* startVertex, bool* point) {
    const double tol = McGetDistanceTolerance();
    *wire = *startVertex = 0;
    *point = false;
    int curve = 0;
    GM_interval_t interval{};
    tagGPosition start = p.q0;
    // an arc is offset exactly where its neighbours meet it tangentially
    const tagGPosition plain0 = Moved(p.p0, p.n0, length), plain1 = Moved(p.p1, p.n1, length);
    const bool mitred = Distance(plain0, p.q0) > tol || Distance(plain1, p.q1) > tol;
    if (p.general || (p.arc && mitred)) {
        if (int err = FittedOuterCurve(p, d, length, sideFlag, ring, &curve, &interval)) return err;
    } else if (p.arc) {
        const double outward = DotProduct(p.n0, Between(p.centre, p.p0)) > 0 ? 1.0 : -1.0;
        const double radius = p.radius + outward * length;
        if (radius < -tol) return kPfOwnFailure;
        if (radius <= tol) {
            start = p.centre;
            *point = true;
        } else {
            const tagGUnitVector axis = McMakeUnitVector(p.axis.x, p.axis.y, p.axis.z);
            const tagGVector r = Unit(Between(p.centre, p.q0));
            if (int err = pf::CircleCreate(p.centre, axis, McMakeUnitVector(r.x, r.y, r.z), radius, &curve))
                return err;
            interval = GM_interval_t{{0.0, p.sweep}};
        }
    } else {
        const tagGVector run = Between(p.q0, p.q1);
        const double l = DotProduct(run, p.t0);
        if (l < -tol) return kPfOwnFailure;  // the outer side turned back
        if (VectorLength(run) <= tol) {
            *point = true;
        } else {
            const tagGVector u = Unit(run);
            if (int err = pf::LineCreate(p.q0, McMakeUnitVector(u.x, u.y, u.z), &curve)) return err;
            interval = GM_interval_t{{0.0, VectorLength(run)}};
        }
    }
    std::vector<int> vertices;
    if (*point) {
        int pt = 0;
        if (int err = pf::PointCreate(start, &pt)) return err;
        if (int err = pf::PointMakeMinimumBody(pt, wire)) return err;
    } else {
        std::vector<int> edges;
        if (int err = pf::CurveMakeWireBody(curve, interval, kPfCurveWireTolerance, wire, edges)) return err;
    }
    return StartVertexOf(*wire, start, startVertex);
}

// The ruled strip of one piece.
int Strip(const PfPiece& p, const tagGVector& d, double length, int sideFlag, bool ring, int* strip) {
    *strip = 0;
    GM_EDGE_make_wire_body_o_t wireOptions{};
    wireOptions.o_t_version = 1;
    wireOptions.allow_general = 1;
    wireOptions.tolerance = kPfWireTolerance;
    int inner = 0;
    if (int err = pf::EdgeMakeWireBody({p.edge}, wireOptions, &inner)) return err;
    pf::TempEntity innerHeld(inner);
    int innerStart = 0;
    if (int err = StartVertexOf(inner, p.p0, &innerStart)) return err;
    int outer = 0, outerStart = 0;
    bool point = false;
    if (int err = OuterSection(p, d, length, sideFlag, ring, &outer, &outerStart, &point)) {
        if (outer) pf::Delete(outer);
        return err;
    }
    pf::TempEntity outerHeld(outer);
    GM_BODY_make_lofted_body_o_t options{};
    options.o_t_version = 15;
    options.periodic = GM_LOFT_periodic_no;
    options.start.clamp = options.end.clamp = GM_LOFT_clamp_default;
    options.start.derivative = options.end.derivative = GM_LOFT_derivative_none;
    options.guide_method = GM_LOFT_guide_method;
    options.surface_kind = GM_LOFT_surface_unisurf;
    options.tolerance = kPfLoftTolerance;
    options.version_token_1 = 22523;
    options.version_token_2 = 22770;
    options.update = GM_LOFT_update_default;
    const int sections[2] = {inner, outer};
    const int starts[2] = {innerStart, outerStart};
    GM_BODY_make_lofted_body_r_t result{};
    const int err = pf::BodyMakeLofted(2, sections, starts, options, &result);
    const int status = result.status, made = result.body;
    pf::LoftedBodyResultFree(&result);
    if (err || status != GM_LOFT_ok || !made) {
        if (made) pf::Delete(made);
        return err ? err : kPfOwnFailure;
    }
    *strip = made;
    return 0;
}

class PartingSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kPfFunction;
            o.inputCount = kPfInputs;
            o.resultKind = kResultKindConstruction;
            o.recordNamingId = true;
            o.nameResult = true;
            o.validateNames = true;
            o.debugName = kPfDebugName;
            return o;
        }();
        return options;
    }
    PartingSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                          void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = resultBody_;
        records[0].resultKind = kResultKindConstruction;
        records[0].SetNamingId(featureId_ ? featureId_ : -1);
    }

private:
    HRESULT Refuse(HRESULT hr, const char* message) {
        pf::ReportError(hr, message, "PartingSurf", __LINE__, kPfFunction);
        return hr;
    }
    std::unique_ptr<ProxyInputRecord[]> records_;
    int recordCount_ = 0;
    TAG_LIST edges_;
    tagGUnitVector direction_{};
    double length_ = 0;
    int sideFlag_ = 0;
    int startEdge_ = 0, startVertex_ = 0;
    ComPtr<IUnknown> table_;
    bool tokenised_ = false;
};

HRESULT PartingSurfaceFeature::CheckInputs() {
    // the plane of the draw direction
    ComPtr<IUnknown> plane;
    if (FAILED(tb::frame::QueryOwn(Input(kPfInPlane), &plane))) return Fail(kPfErrorNoPlane);
    HostPlaneRecord record{};
    if (FAILED(pf::ReadProfilePlane(plane.Get(), &record))) return Refuse(E_FAIL, "the plane cannot be read");
    const tagGVector n = McMakeVector(record.normal[0], record.normal[1], record.normal[2]);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z) || VectorLength(n) < 1e-12)
        return Fail(kPfErrorNoPlane);
    direction_ = McMakeUnitVector(n.x, n.y, n.z);
    // the side and the strip length
    double side = 0;
    if (!Input(kPfInSide) || FAILED(pf::ReadValueInput(Input(kPfInSide), &side)) || !std::isfinite(side))
        return Fail(kPfErrorNoSide);
    const int code = static_cast<int>(side);
    if (code != kPfSideOne && code != kPfSideTwo) return Fail(kPfErrorBadSide);
    sideFlag_ = code == kPfSideTwo ? 1 : 0;
    if (!Input(kPfInLength) || FAILED(pf::ReadValueInput(Input(kPfInLength), &length_)) || !std::isfinite(length_) ||
        !(length_ > McGetDistanceTolerance()) || length_ > GM_SIZE_LENGTH)
        return Fail(kPfErrorLength);
    // the parting-line edges and the start
    int n2 = 0;
    JIDREF* list = List(kPfInEdges, &n2);
    if (!list || n2 <= 0) return Fail(kPfErrorNoEdges);
    ComPtr<IUnknown> start;
    if (!Input(kPfInStart)) return Fail(kPfErrorNoStart);
    if (FAILED(tb::frame::QueryOwn(Input(kPfInStart), &start))) return Refuse(E_POINTER, "the start cannot be read");
    std::vector<int> startEntities;
    if (FAILED(pf::AskSelectionEntities(start.Get(), startEntities)))
        return Refuse(E_FAIL, "the start resolves to nothing");
    for (int e : startEntities) {
        if (pf::IsOfClass(e, GM_CLASS_edge)) startEdge_ = e;
        if (pf::IsOfClass(e, GM_CLASS_vertex)) startVertex_ = e;
    }
    recordCount_ = n2;
    records_.reset(new (std::nothrow) ProxyInputRecord[static_cast<size_t>(n2)]);
    if (!records_) return Refuse(E_OUTOFMEMORY, "no room for the proxy records");
    for (int i = 0; i < n2; ++i) {
        ComPtr<IUnknown> proxy;
        if (FAILED(tb::frame::QueryOwn(&list[i], &proxy))) return Refuse(E_POINTER, "a parting-line input is no proxy");
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty())
            return Refuse(E_INVALIDARG, "a parting-line input resolves to nothing");
        ProxyInputRecord& r = records_[static_cast<size_t>(i)];
        r.body = pf::GetOwningBody(entities.front());
        for (int e : entities) {
            r.entities.Add(e);
            edges_.Add(e);
        }
        if (FAILED(pf::AskOwningFeature(proxy.Get(), &r.feature)) || !r.feature)
            return Refuse(E_INVALIDARG, "a parting-line input has no owning feature");
        if (FAILED(pf::GetFeatureDomain(r.feature, &r.domain)) || !r.domain)
            return Refuse(E_INVALIDARG, "a parting-line input's feature has no domain");
    }
    if (!startEdge_) startEdge_ = edges_[0];
    return S_OK;
}

HRESULT PartingSurfaceFeature::PrepareWork() {
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), featureTyped_.Get(), &table_)) || !table_)
        return Refuse(E_POINTER, "no moniker table");
    return S_OK;
}

HRESULT PartingSurfaceFeature::Work() {
    tokenised_ = true;
    // One table update per owning feature (the records of one feature
    // together): each update resolves the whole table once.
    std::vector<bool> done(static_cast<size_t>(recordCount_), false);
    for (int i = 0; i < recordCount_; ++i) {
        ProxyInputRecord& r = records_[static_cast<size_t>(i)];
        if (done[static_cast<size_t>(i)] || r.entities.Count() == 0) continue;
        TAG_LIST entities;
        for (int j = i; j < recordCount_; ++j) {
            ProxyInputRecord& o = records_[static_cast<size_t>(j)];
            if (o.feature != r.feature || o.domain != r.domain) continue;
            for (int k = 0; k < o.entities.Count(); ++k) entities.Add(o.entities[k]);
            done[static_cast<size_t>(j)] = true;
        }
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), r.feature, r.domain, &entities)))
            return Refuse(E_FAIL, "the parting line cannot be tokenised");
    }
    int body = 0;
    if (int code = JMPartingSurfCreateLoft(&edges_, startEdge_, startVertex_, &direction_, length_, 0.0, sideFlag_,
                                           &body)) {
        pf::ReportKernelError(code, "JMPartingSurfCreateLoft", "PartingSurf", __LINE__, kPfFunction);
        if (!featureError_) featureError_ = pf::FeatureErrorFromKernelError(code);
        return E_FAIL;
    }
    resultBody_ = body;
    if (FAILED(JMCreateTokenBasedPartingSurfMonikerAttributes(feature_.Get(), domain_.Get(), table_.Get(), featureId_,
                                                              body, &edges_)))
        return Fail(kFeatureErrorNaming);
    return S_OK;
}

void PartingSurfaceFeature::Cleanup(HRESULT) {
    if (!tokenised_) return;
    // each owning body once: the records of one body's edges share it
    std::vector<int> cleaned;
    for (int i = 0; i < recordCount_; ++i) {
        const ProxyInputRecord& r = records_[static_cast<size_t>(i)];
        if (!r.body || r.entities.Count() == 0 || std::find(cleaned.begin(), cleaned.end(), r.body) != cleaned.end())
            continue;
        cleaned.push_back(r.body);
        if (pf::IsEntity(r.body)) JMDeleteTemporaryAttributeTokens(r.body);
    }
}

HRESULT NameEntity(int entity, IUnknown* domain, int namingId, int body, int token, int role) {
    unsigned char key[kPfKeyLength];
    PartingSurfaceKey(token, role, key);
    pf::RemoveNames(entity);
    return pf::CreateBoundName(domain, entity, kPfBindFunction, GUID_NULL, namingId, kPfKeyLength, key, 1, body);
}

}  // namespace

void PartingSurfaceKey(int token, int role, unsigned char key[16]) {
    const std::int32_t values[4] = {1, 1, token, role};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            key[4 * i + k] = static_cast<unsigned char>((static_cast<std::uint32_t>(values[i]) >> (8 * k)) & 0xff);
}

int JMPartingSurfCreateLoft(TAG_LIST* edges, int startEdge, int startVertex, const tagGUnitVector* direction,
                            double length, double, int sideFlag, int* body) {
    *body = 0;
    std::vector<int> list;
    for (int i = 0; i < edges->Count(); ++i)
        if ((*edges)[i] && std::find(list.begin(), list.end(), (*edges)[i]) == list.end()) list.push_back((*edges)[i]);
    if (list.empty()) return kPfOwnFailure;
    std::vector<PfPiece> pieces;
    bool closed = false;
    if (int code = OrderChain(list, startEdge, startVertex, pieces, &closed)) return code;
    const tagGVector d = McMakeVector(direction->x, direction->y, direction->z);
    if (int code = MitreEnds(pieces, closed, d, length, sideFlag)) return code;
    std::vector<int> strips;
    for (const PfPiece& p : pieces) {
        int strip = 0;
        if (int code = Strip(p, d, length, sideFlag, closed && pieces.size() == 1, &strip)) {
            for (int s : strips) pf::Delete(s);
            return code;
        }
        strips.push_back(strip);
    }
    if (strips.empty()) return kPfOwnFailure;
    std::vector<int> sewn;
    if (int err = pf::SewSheets(strips, true, kPfSewTolerance, sewn)) return err;
    if (sewn.size() != 1) {
        for (int s : sewn) pf::Delete(s);
        return kPfOwnFailure;
    }
    *body = sewn.front();
    return 0;
}

HRESULT JMCreateTokenBasedPartingSurfMonikerAttributes(IUnknown*, IUnknown* domain, IUnknown*, int namingId, int body,
                                                       TAG_LIST* edges) {
    std::vector<int> remaining;
    for (int i = 0; i < edges->Count(); ++i) remaining.push_back((*edges)[i]);
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != 0) return E_FAIL;
    // An edge two strips share is named once, by the strip named first.
    std::vector<int> named;
    HRESULT hr = S_OK;
    for (int face : faces) {
        std::vector<int> faceEdges;
        if (pf::FaceAskEdges(face, faceEdges) != 0) return E_FAIL;
        for (int fe : faceEdges) {
            int match = 0;
            if (JMGetMatchingEdge(fe, static_cast<int>(remaining.size()), remaining.data(), &match) != 0 || !match)
                continue;
            remaining.erase(std::find(remaining.begin(), remaining.end(), match));
            int token = 0;
            if (JMAttributeHasTokenAttribute(match, &token, nullptr) != 0) {
                pf::ReportError(E_FAIL, "a parting-line edge has no token", "PartingSurf", __LINE__,
                                "JMCreateTokenBasedPartingSurfMonikerAttributes");
                hr = E_FAIL;
                break;
            }
            tagGPosition a0{}, a1{};
            if (!EdgeEnds(fe, &a0, &a1)) {
                hr = E_FAIL;
                break;
            }
            // the other edges: at the first end, at the second end, the rest
            int slot[3] = {0, 0, 0};
            const double tol = McGetFitTolerance();
            for (int other : faceEdges) {
                if (other == fe) continue;
                tagGPosition b0{}, b1{};
                if (!EdgeEnds(other, &b0, &b1)) return E_FAIL;
                if (Distance(a0, b0) <= tol || Distance(a0, b1) <= tol)
                    slot[0] = other;
                else if (Distance(a1, b0) <= tol || Distance(a1, b1) <= tol)
                    slot[1] = other;
                else
                    slot[2] = other;
            }
            const int roles[3] = {kPsRoleFirstEnd, kPsRoleSecondEnd, kPsRoleOuter};
            if (FAILED(NameEntity(face, domain, namingId, body, token, kPsRoleFace)) ||
                FAILED(NameEntity(fe, domain, namingId, body, token, kPsRoleParting))) {
                hr = E_FAIL;
                break;
            }
            named.push_back(fe);
            for (int k = 0; k < 3; ++k) {
                if (!slot[k] || std::find(named.begin(), named.end(), slot[k]) != named.end()) continue;
                if (FAILED(NameEntity(slot[k], domain, namingId, body, token, roles[k]))) return E_FAIL;
                named.push_back(slot[k]);
            }
            break;
        }
        if (FAILED(hr)) break;
    }
    JMDeleteTemporaryAttributeTokens(body);
    return hr;
}

}  // namespace surface

extern "C" HRESULT JMPartingSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    surface::PartingSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
