// The lip and groove feature's recompute and its two dimension functions:
// the host's selections read into edge and face sets, the selected edges
// walked into one chain with the side face of every edge, the lip or the
// groove built on the part body in place, the body named and posted; and
// the line and plane of the width and height dimensions at the start of the
// first path edge.
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/Vectors.h"
#include "plastic/LipFeature.h"
#include "plastic/LipGeometry.h"

namespace plastic {

namespace {

// Turns the host's selections into duplicate-free entity lists and hands them either to the lip or
// groove builders or to the two dimension calculations. One entry point runs a recompute object
// whose stages pass data on through its members: values first, then sets and body, then the build,
// so each stage relies on the one before. The other two share one template and differ in the
// geometry callback they give it. Both routes start from the same search for an edge between the
// two face sets, so with equal selections a dimension stands on the edge that opens the chain.
constexpr int kLipInputs = 11;
constexpr int kInputEdges = 2;
constexpr int kInputSideFaces = 3;
constexpr int kInputAdjacentFaces = 4;
constexpr int kInputKind = 5;
constexpr int kInputWidth = 6;
constexpr int kInputHeight = 7;
constexpr int kFeatureErrorNoSinglePartBody = 15;

// Input 0 of a dimension function is the dimension object itself, which is also the output; inputs
// 1 to 5 are the sources it is computed from.
constexpr int kDimensionInputs = 6;
constexpr int kDimensionKind = 1;
constexpr int kDimensionValue = 2;
constexpr int kDimensionEdges = 3;
constexpr int kDimensionSideFaces = 4;
constexpr int kDimensionAdjacentFaces = 5;
// The convexity class of an edge whose width line turns into the side face.
constexpr int kConvexityTurnsIn = 1;
// Shorter cross products leave the dimension plane without a normal.
constexpr double kShortestNormal = 1e-8;

// The fraction is dropped before the comparison, so 1.9 is compared as 1. NaN and infinity give
// false, which the callers treat as a groove.
bool IsLipKind(double value) { return std::isfinite(value) && std::trunc(value) == kLipKindLip; }

// The entities of a selection added to the set, each once.
HRESULT AddSelection(IUnknown* object, std::vector<int>* set) {
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(object, entities);
    if (FAILED(hr)) return hr;
    // Null entities are skipped and the order of first appearance is kept. The order matters
    // because the search for the starting edge takes the first match. Uniqueness matters because
    // the chain walk compares the number of edges placed with the size of the set.
    for (int e : entities)
        if (e && std::find(set->begin(), set->end(), e) == set->end()) set->push_back(e);
    return S_OK;
}

// The set is appended to, not cleared, so calling this for several list elements gathers them into
// one set.
HRESULT AddSelectionInput(JIDREF* ref, std::vector<int>* set) {
    ComPtr<IUnknown> own;
    if (HRESULT hr = tb::frame::QueryOwn(ref, own.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    return AddSelection(own.Get(), set);
}

bool InSet(const std::vector<int>& set, int entity) { return std::find(set.begin(), set.end(), entity) != set.end(); }

// The faces of the next edge of the chain from the faces carried so far and
// the boundary edges met at the vertex (0 when none).
HRESULT CarryFaces(int next, int sideBoundary, int adjacentBoundary, int* a, int* b) {
    // With no boundary edge at the vertex the next edge still runs between the same two faces, so
    // both carried faces stay as they are.
    if (!sideBoundary && !adjacentBoundary) return S_OK;
    std::vector<int> faces;
    if (pf::EdgeAskFaces(next, faces) || faces.size() != 2) return E_FAIL;
    // Just the adjacent side crosses a boundary here, so the side face carries on and the other
    // face of the next edge becomes the adjacent one. With side face 10 and next faces {10, 12}, b
    // becomes 12.
    if (adjacentBoundary && !sideBoundary) {
        *b = faces[0] != *a ? faces[0] : faces[1];
        return S_OK;
    }
    if (sideBoundary && !adjacentBoundary) {
        *a = faces[0] != *b ? faces[0] : faces[1];
        return S_OK;
    }
    // Both faces change at this vertex, so neither carried face can identify the new pair. A face
    // that the next edge shares with a boundary edge settles it instead: a side boundary between
    // faces 10 and 14 and a next edge with faces {15, 14} give a = 14 and b = 15.
    std::vector<int> sideFaces, adjacentFaces;
    if (pf::EdgeAskFaces(sideBoundary, sideFaces) || pf::EdgeAskFaces(adjacentBoundary, adjacentFaces))
        return E_FAIL;
    for (int k = 0; k < 2; ++k)
        if (InSet(sideFaces, faces[static_cast<std::size_t>(k)])) {
            *a = faces[static_cast<std::size_t>(k)];
            *b = faces[static_cast<std::size_t>(1 - k)];
            return S_OK;
        }
    // The side boundary shares no face with the next edge, so the adjacent boundary is tried the
    // same way, with the roles of a and b exchanged.
    for (int k = 0; k < 2; ++k)
        if (InSet(adjacentFaces, faces[static_cast<std::size_t>(k)])) {
            *b = faces[static_cast<std::size_t>(k)];
            *a = faces[static_cast<std::size_t>(1 - k)];
            return S_OK;
        }
    return E_FAIL;
}

}  // namespace

// The result is in walking order, not end to end: the starting edge comes first, then the edges
// beyond its second vertex, then those beyond its first. For a row A, B, C, D found at B, with C
// at B's second vertex, the output is B, C, D, A. The two output arrays run in parallel, and on
// failure they may be partly filled.
HRESULT JMBuildLipEdgeChain(const std::vector<int>& edgeSet, const std::vector<int>& sideFaces,
                            const std::vector<int>& adjacentFaces, std::vector<int>* edges,
                            std::vector<int>* edgeSideFaces) {
    const std::size_t count = edgeSet.size();
    edges->assign(count, 0);
    edgeSideFaces->assign(count, 0);
    if (count == 0) return E_FAIL;
    int e0 = 0, a0 = 0, b0 = 0;
    if (HRESULT hr = JMFindEdgeBetweenFaceSets(edgeSet, sideFaces, adjacentFaces, &e0, &a0, &b0); FAILED(hr))
        return hr;
    (*edges)[0] = e0;
    (*edgeSideFaces)[0] = a0;
    std::size_t placed = 1;
    // Each pass starts again from the first edge and its own two faces, because the walk changes a
    // and b. A closed ring is fully placed in the first pass, so the second is skipped.
    for (int pass = 0; pass < 2 && placed < count; ++pass) {
        int current = e0, a = a0, b = b0, previousVertex = 0;
        bool first = true;
        while (placed < count) {
            int v[2] = {0, 0};
            // An edge without two vertex entries cannot be walked past. A lone selected ring edge
            // does not get this far, since one placed edge already equals the count.
            if (pf::EdgeAskVertices(current, v) || !v[0] || !v[1]) return E_FAIL;
            int vertex = 0;
            if (first) {
                vertex = pass == 0 ? v[1] : v[0];
            } else {
                // The edge must touch the vertex the walk came through; the vertex to look at next
                // is then its opposite end.
                if (previousVertex != v[0] && previousVertex != v[1]) return E_FAIL;
                vertex = previousVertex == v[0] ? v[1] : v[0];
            }
            std::vector<int> at;
            if (pf::VertexAskOrientedEdges(vertex, at)) return E_FAIL;
            int next = 0, sideBoundary = 0, adjacentBoundary = 0;
            for (int e : at) {
                if (e == current) continue;
                if (InSet(edgeSet, e)) {
                    // Meeting the same edge twice in the vertex's list is no branch; two different
                    // selected edges besides the current one are.
                    if (next && next != e) return E_FAIL;  // the chain branches here
                    next = e;
                    continue;
                }
                std::vector<int> faces;
                if (pf::EdgeAskFaces(e, faces)) return E_FAIL;
                // An unselected edge at the vertex that borders a carried face marks where that
                // face ends. It counts for whichever of a and b comes first in its face list, and
                // the first such edge found for each side is kept.
                for (int f : faces) {
                    if (f == a) {
                        if (!sideBoundary) sideBoundary = e;
                        break;
                    }
                    if (f == b) {
                        if (!adjacentBoundary) adjacentBoundary = e;
                        break;
                    }
                }
            }
            // This is an open end of the chain. Leaving the loop lets the second pass try the
            // other direction, and the count at the end decides whether everything was reached.
            if (!next) break;
            // Back at an edge already placed: the walk closed on a part of
            // the selection.
            if (InSet(std::vector<int>(edges->begin(), edges->begin() + static_cast<std::ptrdiff_t>(placed)), next))
                break;
            // The faces must be carried over before the edge is stored, because the updated a is
            // what gets recorded as its side face.
            if (HRESULT hr = CarryFaces(next, sideBoundary, adjacentBoundary, &a, &b); FAILED(hr)) return hr;
            (*edges)[placed] = next;
            (*edgeSideFaces)[placed] = a;
            ++placed;
            previousVertex = vertex;
            current = next;
            first = false;
        }
    }
    // Selected edges the walk never reached make no part of the chain.
    return placed == count ? S_OK : E_FAIL;
}

namespace {

// The first path edge with its side and adjacent faces, and the point at
// its first vertex with the two faces' normals there.
HRESULT FirstEdgeFrame(const std::vector<int>& edgeSet, const std::vector<int>& sideFaces,
                       const std::vector<int>& adjacentFaces, int* edge, tagGPosition* p, tagGVector* nS,
                       tagGVector* nT) {
    int s = 0, t = 0;
    if (HRESULT hr = JMFindEdgeBetweenFaceSets(edgeSet, sideFaces, adjacentFaces, edge, &s, &t); FAILED(hr))
        return hr;
    if (JMEdgeStartPosition(p, *edge)) return E_FAIL;
    const double point[3] = {p->x, p->y, p->z};
    double ns[3] = {0, 0, 0}, nt[3] = {0, 0, 0};
    // Both normals are taken at the edge's first vertex, so on curved faces they hold for that
    // point and not for the rest of the edge.
    if (JMFaceNormal(s, point, ns) || JMFaceNormal(t, point, nt)) return E_FAIL;
    *nS = McMakeVector(ns[0], ns[1], ns[2]);
    *nT = McMakeVector(nt[0], nt[1], nt[2]);
    return S_OK;
}

// The line from p along the direction over [0, value] and the plane through
// p whose normal is unit(direction x n), its x direction the line's.
HRESULT DimensionRecords(const tagGPosition& p, const tagGVector& direction, const tagGVector& n, double value,
                         HostLineRecord* line, HostPlaneRecord* plane) {
    if (!std::isfinite(value)) return E_FAIL;
    // The plane holds both the measured direction and n. Direction (1, 0, 0) with n (0, 0, 1)
    // gives the normal (0, -1, 0).
    const tagGVector normal = McCrossProduct(direction, n);
    const double length = McVectorLength(normal);
    // Parallel vectors, as where the two faces are tangent, span no plane. Writing the test as a
    // negated comparison makes a NaN length fail as well.
    if (!(length >= kShortestNormal)) return E_FAIL;
    *line = HostLineRecord{{p.x, p.y, p.z}, {direction.x, direction.y, direction.z}, 0.0, value};
    *plane = HostPlaneRecord{};
    const double origin[3] = {p.x, p.y, p.z};
    const double unit[3] = {normal.x / length, normal.y / length, normal.z / length};
    const double x[3] = {direction.x, direction.y, direction.z};
    std::copy(origin, origin + 3, plane->origin);
    std::copy(unit, unit + 3, plane->normal);
    std::copy(x, x + 3, plane->xDirection);
    plane->flag0 = 0;
    return S_OK;
}

}  // namespace

// Width is measured along the side face's normal, reversed for the convexity class that turns in.
// With normal (0, 0, 1), that class and width 2, the line ends at p + (0, 0, -2). The adjacent
// face's normal serves just to fix the plane.
HRESULT LipWidthDimensionGeometry(double width, const std::vector<int>& edgeSet, const std::vector<int>& sideFaces,
                                  const std::vector<int>& adjacentFaces, HostLineRecord* line,
                                  HostPlaneRecord* plane) {
    int edge = 0;
    tagGPosition p{};
    tagGVector nS{}, nT{};
    if (HRESULT hr = FirstEdgeFrame(edgeSet, sideFaces, adjacentFaces, &edge, &p, &nS, &nT); FAILED(hr)) return hr;
    int convexity = 3;
    if (JMClassifyEdgeConvexity(edge, &convexity)) return E_FAIL;
    const tagGVector direction = convexity == kConvexityTurnsIn ? McMakeVector(-nS.x, -nS.y, -nS.z) : nS;
    return DimensionRecords(p, direction, nT, width, line, plane);
}

// Height is measured along the adjacent face's normal for a lip and against it for a groove, with
// the side face's normal fixing the plane. The plane comes before the line in the parameters, the
// reverse of the width function.
HRESULT LipHeightDimensionGeometry(bool lip, double height, const std::vector<int>& edgeSet,
                                   const std::vector<int>& sideFaces, const std::vector<int>& adjacentFaces,
                                   HostPlaneRecord* plane, HostLineRecord* line) {
    int edge = 0;
    tagGPosition p{};
    tagGVector nS{}, nT{};
    if (HRESULT hr = FirstEdgeFrame(edgeSet, sideFaces, adjacentFaces, &edge, &p, &nS, &nT); FAILED(hr)) return hr;
    const tagGVector direction = lip ? nT : McMakeVector(-nT.x, -nT.y, -nT.z);
    return DimensionRecords(p, direction, nS, height, line, plane);
}

namespace {

tb::frame::RecomputeOptions LipOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMLOGAscFunc";
    o.inputCount = kLipInputs;
    o.countMismatchError = kFeatureErrorGeneric;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.invalidInputError = kFeatureErrorGeneric;
    return o;
}

class LipRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    // Built on the first call and kept for the life of the program, so the reference handed to
    // each recompute object stays valid.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = LipOptions();
        return o;
    }

private:
    HRESULT CheckInputs() override { return Coded(ReadInputs()); }
    HRESULT PrepareWork() override { return Coded(Gather()); }
    HRESULT Work() override { return Coded(Build()); }

    HRESULT ReadInputs() {
        int n = 0;
        // The edge input is a list whose elements must each hold an object, while the inputs from
        // side faces to height are single ones that need to be present.
        JIDREF* elements = List(kInputEdges, &n);
        if (!elements || n <= 0) return E_FAIL;
        for (int i = 0; i < n; ++i)
            if (!elements[i].object) return E_FAIL;
        for (int i = kInputSideFaces; i <= kInputHeight; ++i)
            if (!Input(i)) return E_FAIL;
        double kind = 0.0;
        if (HRESULT hr = pf::ReadValueInput(Input(kInputKind), &kind); FAILED(hr)) return hr;
        lip_ = IsLipKind(kind);
        if (HRESULT hr = pf::ReadValueInput(Input(kInputWidth), &width_); FAILED(hr)) return hr;
        if (HRESULT hr = pf::ReadValueInput(Input(kInputHeight), &height_); FAILED(hr)) return hr;
        return S_OK;
    }
    // Needs the kind, width and height already read, since they decide the declared reach and the
    // effect on the material.
    HRESULT Gather() {
        watch_.SetFeature(feature_.Get());
        int n = 0;
        JIDREF* elements = List(kInputEdges, &n);
        for (int i = 0; i < n; ++i)
            if (HRESULT hr = AddSelectionInput(&elements[i], &edgeSet_); FAILED(hr)) return hr;
        if (HRESULT hr = AddSelectionInput(Input(kInputSideFaces), &sideFaces_); FAILED(hr)) return hr;
        if (HRESULT hr = AddSelectionInput(Input(kInputAdjacentFaces), &adjacentFaces_); FAILED(hr)) return hr;
        std::vector<int> bodies;
        if (HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies); FAILED(hr)) return hr;
        // A part with no body or several has nothing a lip can stand on.
        if (bodies.size() != 1 || bodies.front() != targetEntity_) return Fail(kFeatureErrorNoSinglePartBody);
        // Stored once the owner is known to be a single body equal to the frame's target. For the
        // reach declared next, width 2 and height 3 give 2 * (2 + 3) = 10; absolute values keep a
        // negative size from shrinking it, and a non-finite one leaves the reach undeclared.
        body_ = bodies.front();
        // The pieces reach no further from the path than their width and
        // height (twice over: the lengths their faces are grown by).
        if (std::isfinite(width_) && std::isfinite(height_))
            tb::frame::DeclareReach(body_, 2 * (std::fabs(width_) + std::fabs(height_)));
        DeclareEffect(lip_ ? tb::frame::ResultEffect::AddsMaterial : tb::frame::ResultEffect::RemovesMaterial);
        return S_OK;
    }
    int PartitionEntity() const override { return body_; }
    HRESULT Build() {
        watch_.StartToolTiming();
        std::vector<int> edges, sides;
        if (HRESULT hr = JMBuildLipEdgeChain(edgeSet_, sideFaces_, adjacentFaces_, &edges, &sides); FAILED(hr))
            return hr;
        watch_.StopToolTiming();
        // The builders take a width and a height per edge, so the single values are repeated to
        // match the edge and side face arrays in length.
        const std::vector<double> widths(edges.size(), width_), heights(edges.size(), height_);
        const int count = static_cast<int>(edges.size());
        const unsigned long id = static_cast<unsigned long>(featureId_);
        const int result = lip_ ? JMCreateLip(domain_.Get(), id, count, edges.data(), sides.data(), widths.data(),
                                              heights.data(), body_, &watch_)
                                : JMCreateGroove(domain_.Get(), id, count, edges.data(), sides.data(),
                                                 widths.data(), heights.data(), body_, &watch_);
        HRESULT status = S_OK;
        // The kernel's code is folded into both the returned status and the feature error, so the
        // host can be told the cause.
        pf::FoldKernelError(&status, &featureError_, result);
        if (FAILED(status)) return status;
        // The body is changed in place, so the result is the same entity, and it is set only after
        // the build succeeded.
        resultBody_ = body_;
        return S_OK;
    }
    HRESULT NameResult() override {
        const HRESULT hr = RecomputeFrame::NameResult();
        if (SUCCEEDED(hr)) watch_.LogTimes();
        return hr;
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = body_;
        records[0].resultKind = kResultKindUnset;
    }

    bool lip_ = false;
    double width_ = 0.0, height_ = 0.0;
    std::vector<int> edgeSet_, sideFaces_, adjacentFaces_;
    int body_ = 0;
    JMBooleanFeatureStopWatch watch_;
};

// An absent input counts as unmodified.
bool Modified(const JIDREF* ref) { return ref && (ref->flags & AssocArgModified) != 0; }

// The common frame of the two dimension functions; geometry computes the
// records from the lip flag, the value and the three sets.
template <class Geometry>
HRESULT PlaceDimension(int count, AssocArg* inputs, IJAssocOutput* output, const char* function,
                       Geometry geometry) {
    if (FAILED(tb::frame::CheckInputCount(count, kDimensionInputs, function, __FILE__, __LINE__)))
        return JM_E_RECOMPUTE_FAILED;
    bool modified = false;
    // The loop starts at 1 to leave the dimension itself out. A failed parent ends the call at
    // once, but an absent input is let through here and caught further down.
    for (int i = kDimensionKind; i <= kDimensionAdjacentFaces; ++i) {
        JIDREF* in = tb::frame::SingleInput(inputs, count, i);
        if (in && (in->flags & AssocArgParentFailed)) return JM_E_RECOMPUTE_FAILED;
        modified = modified || Modified(in);
    }
    JIDREF* dimension = tb::frame::SingleInput(inputs, count, 0);
    // With no source modified and no forced compute the dimension keeps its old geometry and the
    // call succeeds. This comes before the completeness check, so absent inputs are no error when
    // there is nothing to do.
    if (!(dimension && (dimension->flags & AssocArgForceCompute)) && !modified) return S_OK;
    for (int i = 0; i < kDimensionInputs; ++i)
        if (!tb::frame::SingleInput(inputs, count, i)) return JM_E_RECOMPUTE_FAILED;
    if (!output) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJLine> lineOut;
    if (FAILED(pf::QueryAs(dimension->object, lineOut.ReleaseAndGetAddressOf()))) return JM_E_RECOMPUTE_FAILED;
    double kind = 0.0, value = 0.0;
    if (FAILED(pf::ReadValueInput(tb::frame::SingleInput(inputs, count, kDimensionKind), &kind)) ||
        FAILED(pf::ReadValueInput(tb::frame::SingleInput(inputs, count, kDimensionValue), &value)))
        return JM_E_RECOMPUTE_FAILED;
    std::vector<int> edges, sides, adjacent;
    if (FAILED(AddSelectionInput(tb::frame::SingleInput(inputs, count, kDimensionEdges), &edges)) ||
        FAILED(AddSelectionInput(tb::frame::SingleInput(inputs, count, kDimensionSideFaces), &sides)) ||
        FAILED(AddSelectionInput(tb::frame::SingleInput(inputs, count, kDimensionAdjacentFaces), &adjacent)))
        return JM_E_RECOMPUTE_FAILED;
    HostLineRecord line{};
    HostPlaneRecord plane{};
    // The geometry is worked out before any output is recorded or written, so a failure up to here
    // leaves the dimension untouched.
    if (FAILED(geometry(IsLipKind(kind), value, edges, sides, adjacent, &line, &plane))) return JM_E_RECOMPUTE_FAILED;
    if (FAILED(pf::RecordOutput(output, dimension->object, dimension->iid))) return JM_E_RECOMPUTE_FAILED;
    if (FAILED(pf::WriteLine(lineOut.Get(), line))) return JM_E_RECOMPUTE_FAILED;
    // The dimension object carries both the line and the plane, so the second interface is asked
    // of the same object.
    ComPtr<IJPlane> planeOut;
    if (FAILED(pf::QueryAs(dimension->object, planeOut.ReleaseAndGetAddressOf())) ||
        FAILED(pf::WritePlane(planeOut.Get(), plane)))
        return JM_E_RECOMPUTE_FAILED;
    return S_OK;
}

}  // namespace

}  // namespace plastic

extern "C" HRESULT JMLOGAscFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                IUnknown** propertyCopy, void* passThrough) {
    plastic::LipRecompute f(plastic::LipRecompute::Options(), count, inputs, context, output, propertyCopy,
                            passThrough);
    return f.Run();
}

extern "C" HRESULT JMLOGWADimFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                  void*) {
    return plastic::PlaceDimension(
        count, inputs, output, "JMLOGWADimFunc",
        [](bool, double value, const std::vector<int>& e, const std::vector<int>& s, const std::vector<int>& a,
           HostLineRecord* line, HostPlaneRecord* plane) {
            // The lip flag is ignored, since the width's direction depends on the edge's convexity
            // and not on the kind.
            return plastic::LipWidthDimensionGeometry(value, e, s, a, line, plane);
        });
}

extern "C" HRESULT JMLOGHADimFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                  void*) {
    return plastic::PlaceDimension(
        count, inputs, output, "JMLOGHADimFunc",
        [](bool lip, double value, const std::vector<int>& e, const std::vector<int>& s, const std::vector<int>& a,
           HostLineRecord* line, HostPlaneRecord* plane) {
            // Plane and line change places here to fit the height function's parameter order.
            return plastic::LipHeightDimensionGeometry(lip, value, e, s, a, plane, line);
        });
}
