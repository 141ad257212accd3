// The curve through keypoints: a spline through points picked on the model
// (vertices, sketch points, point objects), with an end condition at each
// end, made a wire whose edges and end vertices are named.
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 the
// keypoints in order, 3 and 4 the start and end codes, 5 and 6 the optional
// tangent references, 7 and 8 the tangent magnitudes, 9 to 13 not read.
#include "curve/KeypointCurve.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/moniker_table.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "frame/InputGuards.h"
#include "frame/KernelHelpers.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformSplines.h"
#include "frame/PlatformUtilities.h"
#include "frame/RecomputeFrame.h"
#include "loft/LoftQueries.h"

namespace curve {

namespace {

constexpr const char* kKeypointFunction = "JMCurveViaPointsAssocFunc";
constexpr const char* kKeypointBindFunction = "CurveViaPointBndFunc";
// The count covers inputs 0 to 13, the unread ones at the end included.
constexpr int kKeypointInputs = 14;
constexpr int kInKeypoints = 2;
constexpr int kInStartCode = 3;
constexpr int kInEndCode = 4;
constexpr int kInStartReference = 5;
constexpr int kInEndReference = 6;
constexpr int kInStartMagnitude = 7;
constexpr int kInEndMagnitude = 8;
// Errors the steps below hand to Fail. A missing input or one of the wrong kind has a different
// code from a keypoint that was found but could not be read, and kKptErrorCurve also covers a wire
// with too many edges to name.
enum KeypointError {
    kKptErrorKeypoint = 294,
    kKptErrorKeypointRead = 295,
    kKptErrorCodeAbsent = 296,
    kKptErrorCode = 297,
    kKptErrorReference = 298,
    kKptErrorMagnitude = 299,
    kKptErrorCurve = 300,
    kKptErrorTangent = 381,
    kKptErrorMagnitudeZero = 382,
    kKptErrorMonikerTable = 158,
};
// From this version on a keypoint's reference must still find its entity.
constexpr int kKptCheckedReferenceVersion = 2;
// Returned by MakePointSpline when its copy of the points cannot be allocated.
constexpr int kKptNoMemory = 901;
// The naming could not tie the wire to its ends: no edges, several where one is expected, a start
// edge outside the chain, or an open wire whose first vertex lies at neither end point.
constexpr int kPointCurveNoEnd = 999;
// Negative, so Work can tell it from the other results of the naming and turn it into a feature
// error.
constexpr int kPointCurveTooManyEdges = -1;
// One key byte counts the edges.
constexpr std::size_t kPointCurveMaxEdges = 256;
// Vertex keys are the two bytes {1, 2} and {1, 3}. The keypoint curve's edge keys are three bytes
// {1, 1, k}, so the two sets cannot meet.
constexpr unsigned char kVertexKeyGroup = 1;
constexpr unsigned char kVertexKeyStart = 2;
constexpr unsigned char kVertexKeyEnd = 3;
constexpr int kVertexKeyLength = 2;

// CheckInputs refuses other codes with this test, because CurveEndConditions sets nothing for a
// code it does not know.
bool IsKnownEndCode(int code) {
    return code == kCurveEndClosed || code == kCurveEndFree || code == kCurveEndTangent;
}

// Gives v the length |magnitude|; a negative magnitude also turns it round. For example (3, 0, 4)
// has length 5, so with magnitude 10 the factor is 2 and the result (6, 0, 8).
tagGVector Scaled(const tagGVector& v, double magnitude) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negation so that a NaN length is caught too; callers receive a zero vector and
    // no division by zero takes place.
    if (!(n > 0)) return tagGVector{0, 0, 0};
    const double k = magnitude / n;
    return tagGVector{v.x * k, v.y * k, v.z * k};
}

// COM promises one IUnknown pointer per object, so two interface pointers belong to the same
// object when their identities match. The reference taken here is released on return: use the
// result for comparing only, never for calls.
IUnknown* Identity(IUnknown* object) {
    if (!object) return nullptr;
    ComPtr<IUnknown> unknown;
    if (FAILED(object->QueryInterface(IID_IUnknown, unknown.AsOut()))) return nullptr;
    return unknown.Get();  // the object outlives the comparison
}

}  // namespace

// Turns the two end codes into the kernel's end conditions. Both start at 0, and a code that is
// none of the three known ones leaves them as they are.
void CurveEndConditions(int startCode, int endCode, int* startCondition, int* endCondition) {
    int s = 0, e = 0;
    if (startCode == kCurveEndClosed) {
        s = e = GM_BCURVE_end_periodic;
    } else if (startCode == kCurveEndFree) {
        s = GM_BCURVE_end_free;
    } else if (startCode == kCurveEndTangent) {
        s = GM_BCURVE_end_derivative;
    }
    // The end code is handled second, and a closed end also replaces the start condition, since a
    // curve cannot be periodic at one end only: free at the start and closed at the end gives
    // periodic for both.
    if (endCode == kCurveEndClosed) {
        s = e = GM_BCURVE_end_periodic;
    } else if (endCode == kCurveEndFree) {
        e = GM_BCURVE_end_free;
    } else if (endCode == kCurveEndTangent) {
        e = GM_BCURVE_end_derivative;
    }
    *startCondition = s;
    *endCondition = e;
}

// Finds the edge's direction at the point: the end tangents when the point lies at an end,
// otherwise the derivative of the underlying curve. The vector is not normalised, and *tangent is
// written only when the result is 0.
int EdgeTangentAtPoint(int edge, const tagGPosition& point, tagGVector* tangent) {
    if (!tb::frame::IsEntityOfClass(edge, GM_CLASS_edge)) return GM_ERR_wrong_class;
    double precision = 0;
    GM_vector_t s{}, st{}, e{}, et{};
    // The edge's own precision decides whether the point counts as one of its ends, so a loosely
    // fitted edge gets a wider match.
    if (int err = pf::EdgeAskPrecision(edge, &precision)) return err;
    if (int err = pf::EdgeFindEndTangents(edge, &s, &st, &e, &et)) return err;
    const tagGPosition sp{s.coord[0], s.coord[1], s.coord[2]}, ep{e.coord[0], e.coord[1], e.coord[2]};
    tagGVector t{};
    // The start is tested first, so on an edge whose ends coincide the start tangent is the one
    // used.
    if (McDistance(point, sp) < precision) {
        t = tagGVector{st.coord[0], st.coord[1], st.coord[2]};
    } else if (McDistance(point, ep) < precision) {
        t = tagGVector{et.coord[0], et.coord[1], et.coord[2]};
    } else {
        int curve = 0;
        if (pf::EdgeAskCurve(edge, &curve) || !curve) {
            // An edge may carry no curve of its own, with the geometry held by its fins instead;
            // the first fin's curve then stands in.
            int fin = 0;
            if (int err = pf::EdgeAskFirstFin(edge, &fin)) return err;
            if (!fin) return GM_ERR_general;
            if (int err = pf::FinAskCurve(fin, &curve)) return err;
            if (!curve) return GM_ERR_general;
        }
        double u = 0;
        tagGPosition p{};
        // The point is turned into a parameter and the derivative taken there. No test is made
        // that the point lies on the edge.
        if (int err = pf::CurveParameteriseVector(curve, point, &u)) return err;
        if (int err = pf::CurveEvalDerivative(curve, u, &p, &t)) return err;
    }
    // A vanishing derivative has no direction, and Scaled could make no unit vector of it.
    if (t.x == 0.0 && t.y == 0.0 && t.z == 0.0) return GM_ERR_general;
    *tangent = t;
    return 0;
}

// Names the edges in running order from the first point, then the two end vertices if the wire is
// open. It may reverse edges of the wire on the way. The result is 0, a kernel status,
// kFeatureErrorNaming or one of the two kPointCurve codes; names given before a failure are not
// taken back.
int NamePointCurveWire(IUnknown* domain, int wire, int namingId, const tagGPosition& first,
                       const tagGPosition& last, const PointCurveKeys& keys) {
    std::vector<int> edges;
    if (int err = pf::AskTopolOfClass(wire, GM_CLASS_edge, edges)) return err;
    if (edges.empty()) return kPointCurveNoEnd;
    auto name = [&](int entity, const std::vector<unsigned char>& key) {
        return SUCCEEDED(pf::CreateBoundName(domain, entity, keys.bindFunction, GUID_NULL, namingId,
                                             static_cast<int>(key.size()), key.data(), 1, 0));
    };
    // With a single edge the prefix alone is the key and no counter byte follows.
    if (keys.singleEdge) {
        if (edges.size() != 1) return kPointCurveNoEnd;
        if (!name(edges[0], keys.edgePrefix)) return kFeatureErrorNaming;
    } else {
        // The counter byte holds 0 to 255, so a 257th edge would repeat the key of the first.
        if (edges.size() > kPointCurveMaxEdges) return kPointCurveTooManyEdges;
        // The wire runs the way its first edge's curve does.
        int curve = 0;
        bool sense = true;
        // The first edge is made to agree with its curve before its direction is passed on to the
        // others. The search for the start edge below relies on this, as it asks which edge leaves
        // the vertex.
        if (int err = pf::EdgeAskOrientedCurve(edges[0], &curve, &sense)) return err;
        if (curve && !sense)
            if (int err = pf::EdgeReverse(edges[0])) return err;
        if (int err = pf::EdgePropagateOrientation(edges[0])) return err;
        // The kernel's list of edges need not follow the wire; the chain puts them in running
        // order so that the counter means a position along the curve.
        TAG_LIST all(static_cast<int>(edges.size()), edges.data()), chain;
        pf::ExtractEdgeChain(&all, &chain, 1, McGetDistanceTolerance());
        // The start edge leaves the vertex at the first point.
        int start = edges[0];
        int vertex = 0;
        if (int err = JMGetVertexOnBody(wire, &first, &vertex, nullptr)) return err;
        if (vertex) {
            std::vector<int> atVertex;
            std::vector<bool> senses;
            if (int err = pf::VertexAskOrientedEdges(vertex, atVertex, senses)) return err;
            // A true sense marks an edge that leaves the vertex. On a closed wire two edges meet
            // here, and the sense picks the one running forward.
            for (std::size_t i = 0; i < atVertex.size(); ++i)
                if (senses[i]) {
                    start = atVertex[i];
                    break;
                }
        }
        const int at = chain.Find(start);
        if (at < 0) return kPointCurveNoEnd;
        const int n = chain.Count();
        // Numbering begins at the start edge and wraps round the chain. With four edges and at =
        // 3, the chain entries 3, 0, 1, 2 receive the counters 0, 1, 2, 3.
        for (int k = 0; k < n; ++k) {
            std::vector<unsigned char> key = keys.edgePrefix;
            key.push_back(static_cast<unsigned char>(k));
            if (!name(chain[(at + k) % n], key)) return kFeatureErrorNaming;
        }
    }
    bool open = false;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(wire, &open, &a, &b)) return err;
    // A closed wire has no end vertices, so the edge names are all it gets.
    if (!open) return 0;
    tagGPosition pa{};
    if (int err = pf::VertexPosition(a, &pa)) return err;
    int startVertex = 0, endVertex = 0;
    // The order in which the kernel gives the two vertices is not relied on: the position of a
    // decides which end it is, and b takes the other.
    if (McPositionEquals(pa, first)) {
        startVertex = a;
        endVertex = b;
    } else if (McPositionEquals(pa, last)) {
        startVertex = b;
        endVertex = a;
    } else {
        return kPointCurveNoEnd;
    }
    if (!name(startVertex, {kVertexKeyGroup, kVertexKeyStart}) || !name(endVertex, {kVertexKeyGroup, kVertexKeyEnd}))
        return kFeatureErrorNaming;
    static_assert(kVertexKeyLength == 2);
    return 0;
}

namespace {

// The keypoint curve on the recompute skeleton.
class KeypointCurveFeature final : public tb::frame::RecomputeFrame {
public:
    // Built once, on the first call, and shared by every recompute.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kKeypointFunction;
            o.inputCount = kKeypointInputs;
            o.resultKind = kResultKindConstruction;
            o.inputsAfterContext = true;
            o.debugName = "KeypointCurve";
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;

private:
    HRESULT ReadKeypoint(JIDREF* ref, tagGPosition* position, ComPtr<IUnknown>& proxy);
    HRESULT ReadEnd(int referenceInput, int magnitudeInput, const tagGPosition& keypoint, IUnknown* keypointProxy,
                    int* code, tagGVector* direction, double* magnitude);

    // In input order; the front and back are the curve's ends for the tangents and for the naming.
    std::vector<tagGPosition> points_;
    // Set only when the end keypoint is a topology reference, and null for a point object. ReadEnd
    // uses them to see whether a tangent reference is the keypoint itself.
    ComPtr<IUnknown> firstProxy_, lastProxy_;
    // After ReadEnd these may differ from the inputs, as a tangent end without a reference becomes
    // free.
    int startCode_ = 0, endCode_ = 0;
    // Filled only for an end that is still tangent after ReadEnd; otherwise zero, like the
    // magnitudes.
    tagGVector startDirection_{}, endDirection_{};
    double startMagnitude_ = 0, endMagnitude_ = 0;
};

// Accepts a topology reference or a host point object and takes the position from either through
// IJPoint. proxyOut is set for a topology reference only.
HRESULT KeypointCurveFeature::ReadKeypoint(JIDREF* ref, tagGPosition* position, ComPtr<IUnknown>& proxyOut) {
    if (!ref || !ref->object) return Fail(kKptErrorKeypoint);
    ComPtr<IUnknown> unknown;
    if (FAILED(ref->object->QueryInterface(IID_IUnknown, unknown.AsOut())) || !unknown)
        return Fail(kKptErrorKeypoint);
    ComPtr<IJTopoProxy> proxy;
    if (SUCCEEDED(unknown->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) && proxy) {
        // Operation 13 answers 0 for a usable reference (E_NOTIMPL: a proxy
        // without the check).
        if (version_ >= kKptCheckedReferenceVersion) {
            const HRESULT check = proxy->Reserved13();
            if (check != S_OK && check != E_NOTIMPL) return Fail(kKptErrorKeypointRead);
        }
        // A reference of kind 0 must resolve to exactly one entity, as several would leave the
        // point ambiguous. Other kinds go straight on to the position.
        if (proxy->GetReferenceKind() == 0) {
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.size() != 1)
                return Fail(kKptErrorKeypointRead);
        }
        proxyOut = unknown;
    } else {
        // An object that is no topology reference is accepted by its persistent class alone, so
        // another object that happens to offer IJPoint is refused.
        ComPtr<IJPersist> persist;
        CLSID clsid{};
        if (FAILED(unknown->QueryInterface(IJPersist::iid, persist.AsOut())) || !persist ||
            FAILED(persist->GetClassID(&clsid)) || clsid != CLSID_JMHostPointObject)
            return Fail(kKptErrorKeypoint);
    }
    ComPtr<IJPoint> point;
    if (FAILED(unknown->QueryInterface(IJPoint::iid, point.AsOut())) || !point)
        return Fail(kKptErrorKeypoint);
    if (FAILED(point->GetPosition(position))) return Fail(kKptErrorKeypointRead);
    return S_OK;
}

// Settles one end: it resolves the reference to a direction, may change *code, and reads the
// magnitude only if the end is still tangent. A reference that is present must resolve even for a
// free or closed end, or the recompute fails.
HRESULT KeypointCurveFeature::ReadEnd(int referenceInput, int magnitudeInput, const tagGPosition& keypoint,
                                      IUnknown* keypointProxy, int* code, tagGVector* unit,
                                      double* magnitudeOut) {
    JIDREF* reference = Input(referenceInput);
    tagGUnitVector direction{};
    bool haveDirection = false;
    if (reference && reference->object) {
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(reference->object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) ||
            !proxy)
            return Fail(kKptErrorReference);
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty() || !entities[0])
            return Fail(kKptErrorTangent);
        // Further entities of the reference are ignored.
        const int entity = entities[0];
        // The circle centre and sketch point cases are tried first, as neither has a usable edge
        // tangent at the keypoint. A vertex that is not such a case then fails in
        // EdgeTangentAtPoint, which takes edges only, and ends as kKptErrorTangent.
        if (UCheckArcCircleCenterSketchPointTangency(entity, reference->object, keypointProxy, keypoint,
                                                     &direction)) {
            haveDirection = true;
        } else {
            tagGVector t{};
            if (EdgeTangentAtPoint(entity, keypoint, &t) != 0) return Fail(kKptErrorTangent);
            direction = tagGUnitVector{t.x, t.y, t.z};
            haveDirection = true;
        }
    } else if (*code == kCurveEndTangent) {
        *code = kCurveEndFree;
    }
    if (*code != kCurveEndTangent) return S_OK;
    double magnitude = 0;
    if (FAILED(pf::ReadValueInput(Input(magnitudeInput), &magnitude)) || !std::isfinite(magnitude))
        return Fail(kKptErrorMagnitude);
    // Only the size is tested: a negative magnitude passes and later reverses the tangent in
    // Scaled.
    if (std::fabs(magnitude) < McGetDistanceTolerance()) return Fail(kKptErrorMagnitudeZero);
    if (!haveDirection) return Fail(kKptErrorTangent);
    *unit = Scaled(tagGVector{direction.x, direction.y, direction.z}, 1.0);
    *magnitudeOut = magnitude;
    return S_OK;
}

// Presence is checked first, then the keypoints are read, then the codes, and the ends last,
// because ReadEnd needs the end points, their proxies and a valid code.
HRESULT KeypointCurveFeature::CheckInputs() {
    int n = 0;
    JIDREF* list = List(kInKeypoints, &n);
    if (!list || n <= 0) return Fail(kKptErrorKeypoint);
    JIDREF* start = Input(kInStartCode);
    JIDREF* end = Input(kInEndCode);
    if (!start || !start->object || !end || !end->object) return Fail(kKptErrorCodeAbsent);
    // Both magnitude inputs must be present even when neither end is tangent; their values are
    // read later, if needed.
    for (int in : {kInStartMagnitude, kInEndMagnitude}) {
        JIDREF* m = Input(in);
        if (!m || !m->object) return Fail(kKptErrorMagnitude);
    }
    // The count comes from the host, so a failed allocation is turned into a result here and does
    // not leave as an exception.
    try {
        points_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (HRESULT hr = ReadKeypoint(&list[i], &points_[static_cast<std::size_t>(i)], proxy); FAILED(hr)) return hr;
        // With a single keypoint both this and the next line apply, and the two ends share one
        // proxy.
        if (i == 0) firstProxy_ = proxy;
        if (i == n - 1) lastProxy_ = proxy;
    }
    for (auto [ref, code] : {std::pair{start, &startCode_}, std::pair{end, &endCode_}}) {
        JIDREF* r = ref;
        if (FAILED(pf::ReadCodeInput(r, code)) || !IsKnownEndCode(*code)) return Fail(kKptErrorCode);
    }
    if (HRESULT hr = ReadEnd(kInStartReference, kInStartMagnitude, points_.front(), firstProxy_.Get(), &startCode_,
                             &startDirection_, &startMagnitude_);
        FAILED(hr))
        return hr;
    return ReadEnd(kInEndReference, kInEndMagnitude, points_.back(), lastProxy_.Get(), &endCode_, &endDirection_,
                   &endMagnitude_);
}

// The table is released again on return; the step only makes a feature whose table cannot be had
// fail with its own error.
HRESULT KeypointCurveFeature::PrepareWork() {
    ComPtr<IUnknown> table;
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), table.ReleaseAndGetAddressOf())) || !table)
        return Fail(kKptErrorMonikerTable);
    return S_OK;
}

// Builds the wire from the values CheckInputs collected, names it and hands it over as the result.
HRESULT KeypointCurveFeature::Work() {
    int wire = 0;
    const int status =
        QX_CURVE_create(static_cast<int>(points_.size()), points_.data(), startCode_, endCode_, startDirection_.x,
                        startDirection_.y, startDirection_.z, endDirection_.x, endDirection_.y, endDirection_.z,
                        startMagnitude_, endMagnitude_, &wire);
    // Whatever the kernel's status, the user sees the one curve error.
    if (status != 0 || !wire) return Fail(kKptErrorCurve);
    // Edge k gets the key {1, 1, k}; false asks for the counter even if the wire has one edge.
    const PointCurveKeys keys{kKeypointBindFunction, {1, 1}, false};
    const int named = NamePointCurveWire(domain_.Get(), wire, featureId_, points_.front(), points_.back(), keys);
    if (named == kPointCurveTooManyEdges) return Fail(kKptErrorCurve);
    if (named == kFeatureErrorNaming) return Fail(kFeatureErrorNaming);
    // The remaining results, kPointCurveNoEnd among them, are passed on as a kernel status.
    if (named != 0) {
        kernelStatus_ = named;
        return E_FAIL;
    }
    resultBody_ = wire;
    return S_OK;
}

}  // namespace
}  // namespace curve

// Builds the spline through the points without making a body. *bcurve is cleared before the other
// arguments are checked, so a refused call leaves 0 there.
int curve::MakePointSpline(int n, const tagGPosition* points, int startCode, int endCode,
                           const tagGVector& startTangent, const tagGVector& endTangent, double startMagnitude,
                           double endMagnitude, int* bcurve) {
    if (!bcurve) return GM_ERR_bad_argument;
    *bcurve = 0;
    // Zero points with a null pointer pass this test; whether so few points make a curve is left
    // to the spline call.
    if (n < 0 || (n > 0 && !points)) return GM_ERR_bad_argument;
    std::vector<tagGPosition> copy;
    try {
        copy.assign(points, points + n);
    } catch (const std::bad_alloc&) {
        return curve::kKptNoMemory;
    }
    int startCondition = 0, endCondition = 0;
    curve::CurveEndConditions(startCode, endCode, &startCondition, &endCondition);
    const tagGVector none{0, 0, 0};
    // A derivative is given only where the end condition takes one. Scaled normalises first, so
    // the tangent's own length has no effect: (0, 0, 2) with magnitude 5 gives (0, 0, 5), and with
    // -5 gives (0, 0, -5).
    const tagGVector startDerivative =
        startCondition == GM_BCURVE_end_derivative ? curve::Scaled(startTangent, startMagnitude) : none;
    const tagGVector endDerivative =
        endCondition == GM_BCURVE_end_derivative ? curve::Scaled(endTangent, endMagnitude) : none;
    return pf::BCurveCreateSplinewise(copy, startCondition, endCondition, startDerivative, endDerivative, bcurve);
}

// Makes the spline and then a wire body over its whole parameter interval. Returns 0 or the first
// error.
extern "C" int QX_CURVE_create(int n, const tagGPosition* points, int startCode, int endCode, double startTangentX,
                               double startTangentY, double startTangentZ, double endTangentX, double endTangentY,
                               double endTangentZ, double startMagnitude, double endMagnitude, int* wireBody) {
    if (!wireBody) return GM_ERR_bad_argument;
    *wireBody = 0;
    int bcurve = 0;
    if (int err = curve::MakePointSpline(n, points, startCode, endCode,
                                         tagGVector{startTangentX, startTangentY, startTangentZ},
                                         tagGVector{endTangentX, endTangentY, endTangentZ}, startMagnitude,
                                         endMagnitude, &bcurve))
        return err;
    GM_interval_t interval{};
    int err = pf::CurveAskInterval(bcurve, &interval);
    if (!err) err = pf::CurveMakeWireBody(bcurve, interval, wireBody);
    // If the interval or the wire fails, nothing else holds the spline, and it would stay behind
    // in the partition.
    if (err) pf::DeleteIfAlive(bcurve);
    return err;
}

// Answers 1 with a direction for two cases where the direction stands perpendicular to a plane: a
// sketch point gives its sketch plane's normal, and a circular edge with the point at its centre
// gives the circle's axis. 0 means neither applies, or that something could not be read, and
// *direction is then untouched.
extern "C" int UCheckArcCircleCenterSketchPointTangency(int entity, IUnknown* reference, IUnknown* keypoint,
                                                        tagGPosition point, tagGUnitVector* direction) {
    static const char* const kFn = "UCheckArcCircleCenterSketchPointTangency";
    if (!direction) return 0;
    if (tb::frame::IsEntityOfClass(entity, GM_CLASS_vertex)) {
        // A vertex counts only if the tangent reference and the keypoint are the same object; any
        // other vertex gives no direction.
        if (!keypoint || curve::Identity(keypoint) != curve::Identity(reference)) return 0;
        ComPtr<IJTopoProxy> proxy;
        ComPtr<IUnknown> owner;
        ComPtr<IJProfile> profile;
        // The chain runs from the reference to its owning feature, which must be a profile, and on
        // to the plane that profile lies on.
        if (FAILED(reference->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy ||
            FAILED(proxy->GetOwningFeature(&owner)) || !owner ||
            FAILED(owner->QueryInterface(IJProfile::iid, profile.AsOut())) || !profile)
            return 0;
        ComPtr<IUnknown> planeObject;
        if (HRESULT hr = profile->GetPlaneObject(&planeObject); FAILED(hr) || !planeObject) {
            pf::ReportError(FAILED(hr) ? hr : E_POINTER, "the profile has no plane object", "KeypointCurve", __LINE__,
                            kFn);
            return 0;
        }
        ComPtr<IJPlane> plane;
        if (FAILED(planeObject->QueryInterface(IJPlane::iid, plane.AsOut())) || !plane)
            return 0;
        HostPlaneRecord* record = nullptr;
        if (FAILED(plane->GetPlane(&record)) || !record) return 0;
        const tagGVector n{record->normal[0], record->normal[1], record->normal[2]};
        // The record belongs to the caller once GetPlane returns, so the normal is copied out
        // first and the record freed before any further exit.
        std::free(record);
        const tagGVector unit = curve::Scaled(n, 1.0);
        // Scaled gives zero for a normal without length, which is no direction.
        if (unit.x == 0.0 && unit.y == 0.0 && unit.z == 0.0) return 0;
        *direction = tagGUnitVector{unit.x, unit.y, unit.z};
        return 1;
    }
    int curveTag = 0;
    if (pf::EdgeAskCurve(entity, &curveTag) || !curveTag || !tb::frame::IsEntityOfClass(curveTag, GM_CLASS_circle))
        return 0;
    GM_CIRCLE_sf_t circle{};
    if (pf::CircleAsk(curveTag, &circle)) return 0;
    const tagGPosition centre{circle.basis_set.location.coord[0], circle.basis_set.location.coord[1],
                              circle.basis_set.location.coord[2]};
    // Only the centre qualifies. A point on the circle itself gets 0 here, and ReadEnd then takes
    // the edge's tangent. The negated form refuses a NaN distance as well.
    if (!(McDistance(point, centre) < McGetDistanceTolerance())) return 0;
    const GM_vector_t& a = circle.basis_set.axis;
    *direction = tagGUnitVector{a.coord[0], a.coord[1], a.coord[2]};
    return 1;
}

// The frame lives for this one call, so nothing read from the inputs carries over to the next
// recompute.
extern "C" HRESULT JMCurveViaPointsAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** copy, void* pass) {
    curve::KeypointCurveFeature frame(curve::KeypointCurveFeature::Options(), count, inputs, context, output, copy,
                                      pass);
    return frame.Run();
}
