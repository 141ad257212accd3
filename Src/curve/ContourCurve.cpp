// Contour curves: a spline through points on a face, with optional end
// tangents from edges, imprinted on a sheet copy of the face; the imprinted
// edges become the contour wire, whose edges and (for an open wire) vertices
// are named.
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 the
// points followed by the face, 3 and 4 the start and end codes, 5 and 6 the
// optional tangent edges, 7 and 8 the tangent magnitudes, 9 to 13 not read.
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "curve/KeypointCurve.h"
#include "frame/InputGuards.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformProjection.h"
#include "frame/PlatformUtilities.h"
#include "frame/RecomputeFrame.h"

namespace curve {

namespace {

// Rebuilds a contour wire by fitting a spline through points, imprinting it on a copy of a face
// and naming the edges that result. ContourCurveFeature passes data between its steps through
// members: CheckInputs fills points, codes and tangents, PrepareWork resolves the face's entities,
// and Work consumes both, so they must run in that order. The geometry is left to
// QX_CONTOUR_CURVE_create, which knows nothing of features and answers with plain integer codes
// that Work translates into feature errors. The exported associative function creates one such
// frame per call and runs it.
constexpr const char* kContourFunction = "JMContourCurvesAssocFunc";
constexpr const char* kContourBindFunction = "ContourCurveBndFunc";
constexpr int kContourInputs = 14;
constexpr int kInPointsAndFace = 2;
constexpr int kInStartCode = 3;
constexpr int kInEndCode = 4;
constexpr int kInStartEdge = 5;
constexpr int kInEndEdge = 6;
constexpr int kInStartMagnitude = 7;
constexpr int kInEndMagnitude = 8;
enum ContourError {
    kCtrErrorCheck = 57,
    kCtrErrorMonikerTable = 158,
    kCtrErrorInput = 294,
    kCtrErrorPointRead = 295,
    kCtrErrorCodeAbsent = 296,
    kCtrErrorCode = 297,
    kCtrErrorEdge = 298,
    kCtrErrorMagnitude = 299,
    kCtrErrorCurve = 300,
    kCtrErrorTangent = 381,
    kCtrErrorMagnitudeZero = 382,
    kCtrErrorMissesFace = 3280,
    kCtrErrorFace = 3281,
};
// Codes of the contour builder.
constexpr int kCtrNoEdge = 1018;
// Work turns 1018 into feature error 3280 and 141 into 57; any other nonzero builder result
// becomes 300.
constexpr int kCtrFaults = 141;
// The imprint tolerance: a tenth of the curve's length, at most a tenth of 1e-5.
constexpr double kCtrToleranceShare = 0.1;
// The cap is 1e-6, and only curves shorter than 1e-5 get less: a length of 2 is capped, while a
// length of 5e-6 gives 5e-7.
constexpr double kCtrToleranceCap = 0.1 * 1e-5;
constexpr double kCtrWireTolerance = 1e-5;
// One key byte counts the edges.
constexpr std::size_t kCtrMaxEdges = 256;
// A name key is three bytes: this group, a role and the edge's index. The second vertex of edge 4
// gets 1, 3, 4. Changing any of these values changes the names made for existing features.
constexpr unsigned char kCtrKeyGroup = 1;
constexpr unsigned char kCtrRoleEdge = 1;
constexpr unsigned char kCtrRoleFirstVertex = 2;
constexpr unsigned char kCtrRoleSecondVertex = 3;
constexpr int kCtrKeyLength = 3;

bool IsContourCode(int code) { return code == kCurveEndClosed || code == kCurveEndFree || code == kCurveEndTangent; }

class ContourCurveFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built on first use and then shared by all frames of this feature.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kContourFunction;
            o.inputCount = kContourInputs;
            o.resultKind = kResultKindConstruction;
            o.debugName = "ContourCurve";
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
    HRESULT ReadCode(int input, int* code);
    HRESULT ReadEnd(int edgeInput, int magnitudeInput, const tagGPosition& point, int* code, tagGVector* tangent,
                    double* magnitude);
    HRESULT NameWire(int wire);

    // In input order; the first and last points are where the end edges are asked for their
    // tangents.
    std::vector<tagGPosition> points_;
    ComPtr<IJTopoProxy> face_;
    // Filled by PrepareWork from face_ and consumed by Work.
    std::vector<int> faces_;
    // Not always the codes that were input: ReadEnd lowers a tangent code to free when no edge is
    // given.
    int startCode_ = 0, endCode_ = 0;
    tagGVector startTangent_{}, endTangent_{};
    // Stay 0 for an end that is not tangent, because ReadEnd then returns before reading them.
    double startMagnitude_ = 0, endMagnitude_ = 0;
};

HRESULT ContourCurveFeature::ReadCode(int input, int* code) {
    JIDREF* ref = Input(input);
    ComPtr<IJValue> value;
    // The value interface is queried only to tell an absent code, error 296, from one that is
    // present but unreadable or unknown, error 297.
    if (!ref || FAILED(pf::QueryAs(ref->object, &value)) || !value) return Fail(kCtrErrorCodeAbsent);
    if (FAILED(pf::ReadCode(ref->object, code)) || !IsContourCode(*code)) return Fail(kCtrErrorCode);
    return S_OK;
}

// Settles one end of the spline. It needs the code already read and the end point known, and it
// may change the code, so the builder must get the code as it stands afterwards.
HRESULT ContourCurveFeature::ReadEnd(int edgeInput, int magnitudeInput, const tagGPosition& point, int* code,
                                     tagGVector* tangent, double* magnitude) {
    JIDREF* edgeRef = Input(edgeInput);
    if (edgeRef && edgeRef->object) {
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(pf::QueryAs(edgeRef->object, &proxy)) || !proxy) return Fail(kCtrErrorEdge);
        std::vector<int> entities;
        // The tangent is computed whenever an edge is supplied, even if the code does not ask for
        // one, so an edge that gives no tangent at the end point fails the feature for every code.
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty() || !entities[0] ||
            EdgeTangentAtPoint(entities[0], point, tangent) != 0)
            return Fail(kCtrErrorTangent);
    } else if (*code == kCurveEndTangent) {
        *code = kCurveEndFree;
    }
    if (*code != kCurveEndTangent) return S_OK;
    JIDREF* m = Input(magnitudeInput);
    if (FAILED(pf::ReadValueInput(m, magnitude))) return Fail(kCtrErrorMagnitude);
    // The finite test is needed because a NaN would pass the comparison with the tolerance.
    // Negative magnitudes are accepted; only their size is tested.
    if (!std::isfinite(*magnitude) || std::fabs(*magnitude) < McGetDistanceTolerance())
        return Fail(kCtrErrorMagnitudeZero);
    return S_OK;
}

HRESULT ContourCurveFeature::CheckInputs() {
    int n = 0;
    // The list holds the points first and the face last: with n = 4, entries 0 to 2 are points and
    // entry 3 is the face.
    JIDREF* list = List(kInPointsAndFace, &n);
    if (!list || n <= 0) return Fail(kCtrErrorInput);
    for (int in : {kInStartCode, kInEndCode}) {
        JIDREF* r = Input(in);
        if (!r || !r->object) return Fail(kCtrErrorCodeAbsent);
    }
    // Both magnitudes must be connected even for ends that will not read them.
    for (int in : {kInStartMagnitude, kInEndMagnitude}) {
        JIDREF* r = Input(in);
        if (!r || !r->object) return Fail(kCtrErrorMagnitude);
    }
    JIDREF* faceRef = &list[n - 1];
    if (!faceRef->object) return Fail(kCtrErrorFace);
    if (FAILED(pf::QueryAs(faceRef->object, &face_)) || !face_) return Fail(kCtrErrorInput);
    int version = 0;
    // An unreadable version is only reported; the recompute goes on.
    if (HRESULT hr = pf::GetFeatureVersion(feature_.Get(), &version); FAILED(hr))
        pf::ReportError(hr, "the feature's version cannot be read", "ContourCurve", __LINE__, kContourFunction);
    try {
        // Caught here so that a failed allocation comes back as an HRESULT.
        points_.resize(static_cast<std::size_t>(n - 1));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (int i = 0; i + 1 < n; ++i) {
        ComPtr<IJPoint> point;
        if (!list[i].object || FAILED(pf::QueryAs(list[i].object, &point)) || !point) return Fail(kCtrErrorInput);
        if (FAILED(point->GetPosition(&points_[static_cast<std::size_t>(i)]))) return Fail(kCtrErrorPointRead);
    }
    // A list holding only the face passes the earlier count test. It must stop here, before
    // front() and back() are called on an empty vector.
    if (points_.empty()) return Fail(kCtrErrorInput);
    if (HRESULT hr = ReadCode(kInStartCode, &startCode_); FAILED(hr)) return hr;
    if (HRESULT hr = ReadCode(kInEndCode, &endCode_); FAILED(hr)) return hr;
    // Runs after ReadCode because it reads and may replace the code.
    if (HRESULT hr = ReadEnd(kInStartEdge, kInStartMagnitude, points_.front(), &startCode_, &startTangent_,
                             &startMagnitude_);
        FAILED(hr))
        return hr;
    return ReadEnd(kInEndEdge, kInEndMagnitude, points_.back(), &endCode_, &endTangent_, &endMagnitude_);
}

HRESULT ContourCurveFeature::PrepareWork() {
    if (HRESULT hr = pf::AskSelectionEntities(face_.Get(), faces_); FAILED(hr) || faces_.empty()) {
        pf::ReportError(FAILED(hr) ? hr : E_FAIL, "the face cannot be read", "ContourCurve", __LINE__,
                        kContourFunction);
        return Fail(kCtrErrorFace);
    }
    ComPtr<IUnknown> table;
    // The table is not kept; asking for it here makes a missing one fail with 158 before Work
    // builds any body.
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), table.ReleaseAndGetAddressOf())) || !table)
        return Fail(kCtrErrorMonikerTable);
    return S_OK;
}

// Names each edge by its position in the edge list, and for an open wire also both vertices of
// each edge. Names therefore depend on the order in which the kernel lists the edges.
HRESULT ContourCurveFeature::NameWire(int wire) {
    bool open = false;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(wire, &open, &a, &b)) {
        // Kernel failures are stored as they are and returned as E_FAIL, while naming failures go
        // through Fail with a feature error.
        kernelStatus_ = err;
        return E_FAIL;
    }
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(wire, edges)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // One key byte counts the edges: a longer wire would give two edges one name.
    if (edges.size() > kCtrMaxEdges) return Fail(kCtrErrorCurve);
    auto name = [&](int entity, unsigned char role, std::size_t i) {
        const unsigned char key[kCtrKeyLength] = {kCtrKeyGroup, role, static_cast<unsigned char>(i)};
        return SUCCEEDED(pf::CreateBoundName(domain_.Get(), entity, kContourBindFunction, GUID_NULL, featureId_,
                                             kCtrKeyLength, key, 1, 0));
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!name(edges[i], kCtrRoleEdge, i)) return Fail(kFeatureErrorNaming);
        if (!open) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[i], v)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        // A vertex between two edges is reached from both and is named once for each, under
        // different keys.
        if (!name(v[0], kCtrRoleFirstVertex, i) || !name(v[1], kCtrRoleSecondVertex, i))
            return Fail(kFeatureErrorNaming);
    }
    return S_OK;
}

HRESULT ContourCurveFeature::Work() {
    int sheet = 0;
    if (pf::KernelFaceMakeSheetBody(faces_, &sheet) || !sheet) return Fail(kCtrErrorFace);
    int sheetPartition = 0;
    // The sheet is moved to the frame's partition before the wire is built from it; the move is
    // skipped when it is already there.
    if (pf::AskPartition(sheet, &sheetPartition) || (sheetPartition != partition_ &&
                                                     pf::BodyChangePartition(sheet, partition_)))
        return Fail(kCtrErrorFace);
    int wire = 0;
    const int code = QX_CONTOUR_CURVE_create(&sheet, static_cast<int>(points_.size()), points_.data(), startCode_,
                                             endCode_, startTangent_, endTangent_, startMagnitude_, endMagnitude_,
                                             &wire);
    if (code == kCtrNoEdge) return Fail(kCtrErrorMissesFace);
    if (code == kCtrFaults) return Fail(kCtrErrorCheck);
    if (code != 0 || !wire) return Fail(kCtrErrorCurve);
    // The sheet served only to carry the imprint; the wire is a body of its own and outlives it.
    pf::DeleteIfAlive(sheet);
    if (HRESULT hr = NameWire(wire); FAILED(hr)) return hr;
    // Set only after naming succeeds, so a wire with incomplete names is not handed on as the
    // result.
    resultBody_ = wire;
    return S_OK;
}

}  // namespace
}  // namespace curve

extern "C" int QX_CONTOUR_BCURVE_create(int n, const tagGPosition* points, int startCode, int endCode,
                                        tagGVector startTangent, tagGVector endTangent, double startMagnitude,
                                        double endMagnitude, int* curve) {
    return curve::MakePointSpline(n, points, startCode, endCode, startTangent, endTangent, startMagnitude,
                                  endMagnitude, curve);
}

// Imprints the spline on the caller's sheet, which is changed and stays the caller's to delete.
// Returns 0, a kernel error, or one of the two builder codes.
extern "C" int QX_CONTOUR_CURVE_create(int* sheet, int n, const tagGPosition* points, int startCode, int endCode,
                                       tagGVector startTangent, tagGVector endTangent, double startMagnitude,
                                       double endMagnitude, int* wire) {
    // A null sheet is passed as entity 0, so the check runs without dereferencing it.
    if (!pf::EntryCheck("QX_CONTOUR_CURVE_create").Entities({sheet ? *sheet : 0})) return GM_ERR_bad_argument;
    if (!sheet || !wire) return GM_ERR_bad_argument;
    *wire = 0;
    // Only a sheet is imprinted: a solid (or a wire) handed in is refused
    // before anything on it changes.
    int type = 0;
    if (pf::BodyAskType(*sheet, &type) != 0 || type != GM_BODY_type_sheet) return GM_ERR_bad_body_type;
    int bcurve = 0;
    if (int err = QX_CONTOUR_BCURVE_create(n, points, startCode, endCode, startTangent, endTangent, startMagnitude,
                                           endMagnitude, &bcurve))
        return err;
    // Deletes the spline on every return from here on, including the error returns; the wire is
    // made from the imprinted edges and not from this curve.
    struct CurveGuard {
        int curve;
        ~CurveGuard() { pf::DeleteIfAlive(curve); }
    } guard{bcurve};
    GM_interval_t interval{};
    double length = 0;
    double tolerance = curve::kCtrToleranceCap;
    // A failure to read the interval or length is not an error: the tolerance simply stays at its
    // cap.
    if (pf::CurveAskInterval(bcurve, &interval) == 0 && pf::CurveFindLength(bcurve, interval.value[0], interval.value[1], &length) == 0 &&
        length * curve::kCtrToleranceShare > 0)
        tolerance = std::min(length * curve::kCtrToleranceShare, curve::kCtrToleranceCap);
    std::vector<int> edges;
    if (int err = pf::BodyImprintCurves(*sheet, bcurve, tolerance, edges)) return err;
    // An imprint that succeeds but yields no edge means the spline misses the face.
    if (edges.empty()) return curve::kCtrNoEdge;
    GM_EDGE_make_wire_body_o_t options{1, 1, 1, 0, curve::kCtrWireTolerance};
    if (int err = pf::EdgeMakeWireBody(edges, options, wire)) return err;
    int faults = 0;
    const int check = pf::CheckBody(*wire, &faults);
    // Faults are tested before the check's own status, so a faulty wire reports 141 even if the
    // check also returned an error. *wire still holds the body in that case.
    if (faults > 0) return curve::kCtrFaults;
    return check;
}

// All state lives in the local frame, so nothing carries over from one recompute to the next.
extern "C" HRESULT JMContourCurvesAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** copy, void* pass) {
    curve::ContourCurveFeature frame(curve::ContourCurveFeature::Options(), count, inputs, context, output, copy,
                                     pass);
    return frame.Run();
}
