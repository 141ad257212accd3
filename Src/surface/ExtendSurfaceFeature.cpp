// The extend surface on the recompute skeleton, and its auto-dimension.
#include "surface/ExtendSurfaceFeature.h"

#include <coreutil/errors.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendKernelRoute.h"

namespace surface {
namespace {

constexpr const char* kExtendFunction = "QXExtendSurfaceAssocFunction";
constexpr const char* kExtendDimensionFunction = "JMCreateAutoDimensionForExtendSurface";
constexpr const char* kExtendDebugName = "extendbody";
constexpr int kExtendInputs = 10;
// Input positions as List and Input take them. The two functions number their inputs separately:
// the edges are input 3 of the feature but input 1 of the dimension.
constexpr int kExtendInFaces = 2;
constexpr int kExtendInEdges = 3;
constexpr int kExtendInDistance = 4;
constexpr int kExtendInType = 5;
constexpr int kExtendDimensionInputs = 6;
constexpr int kExtendDimensionInEdges = 1;
constexpr int kExtendDimensionInDistance = 2;

// The entities of every element of a proxy list, in order: E_POINTER for an
// element that does not answer its interface, E_INVALIDARG for one that
// stands for nothing. lastFirst is the first entity of the last element.
HRESULT ExtendCollectProxyEntities(JIDREF* list, int n, TAG_LIST* out, int* lastFirst) {
    // Stops at the first bad element, with the entities of the earlier ones already in out. A
    // count of 0 succeeds and adds nothing, so callers test for an empty list themselves.
    for (int i = 0; i < n; ++i) {
        IUnknown* proxy = nullptr;
        if (FAILED(tb::frame::QueryOwn(&list[i], &proxy)) || !proxy) return E_POINTER;
        ComPtr<IUnknown> held;
        // Takes over the reference that the query returned, so it is released on every way out of
        // this turn, the error return included.
        held.Attach(proxy);
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) return E_INVALIDARG;
        for (int e : entities) out->Add(e);
        if (lastFirst) *lastFirst = entities.front();
    }
    return S_OK;
}

// A range test on the kernel's class codes, both ends included; it depends on the codes between
// plane and torus belonging to analytic surfaces.
bool ExtendIsAnalyticClass(int cls) { return cls >= GM_CLASS_plane && cls <= GM_CLASS_torus; }

// The version of the feature selects one of two routes. From kExtendKernelVersion on, the kernel
// extends the sheet across edges that need no face input; older features name one face, and its
// boundary is modified instead. CheckInputs fills the members, PrepareWork settles the body on the
// kernel route, and Work uses both, so they are needed in that order. Type codes and error checks
// differ by route, and a change to one should leave the other as it is, or stored older features
// recompute differently.
class ExtendSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    // Static because the constructor hands the options to the base class before this object's own
    // members exist. They are built once, on the first call, and shared by all later recomputes.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kExtendFunction;
            o.inputCount = kExtendInputs;
            // GetDomain takes the domain from input 1, so the feature cannot do without it.
            o.requireInput1 = true;
            o.inputsAfterContext = true;
            o.resultKind = kResultKindConstruction;
            o.recordNamingId = false;
            o.debugName = kExtendDebugName;
            return o;
        }();
        return options;
    }
    ExtendSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                         void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    // The domain is the part's (input 1).
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    HRESULT PrepareWork() override;
    // body_ is 0 until it is found: by CheckFaceInput on the older route, by PrepareWork on the
    // kernel route.
    int PartitionEntity() const override { return body_; }
    HRESULT Work() override;

private:
    bool KernelRoute() const { return version_ >= kExtendKernelVersion; }
    HRESULT CheckFaceInput();
    HRESULT BoundaryRoute();

    double distance_ = 0.0;
    int type_ = 0;
    // Set on the older route only; it stays 0 when the kernel route runs.
    int face_ = 0;
    int body_ = 0;
    // Filled by CheckInputs in input order and handed by address to the route that does the
    // extension.
    TAG_LIST edges_;
};

// Checks go from the cheap ones to those that need the kernel, and each sets its own feature
// error. The order matters in one place: the type has to be known before CheckFaceInput, which
// refuses the linear type on some surfaces, and the face before the test of the edges against it.
HRESULT ExtendSurfaceFeature::CheckInputs() {
    int nFaces = 0;
    JIDREF* faces = List(kExtendInFaces, &nFaces);
    // The kernel route finds its faces from the edges, so an empty face list is an error for older
    // features only.
    if (!KernelRoute() && (!faces || nFaces <= 0)) {
        featureError_ = kExtendErrorNoFace;
        return E_FAIL;
    }
    int nEdges = 0;
    JIDREF* edges = List(kExtendInEdges, &nEdges);
    if (!edges || nEdges <= 0) {
        featureError_ = kExtendErrorNoEdges;
        return E_FAIL;
    }
    // A distance of nothing extends nothing; one beyond the model box cannot
    // be a length of it.
    JIDREF* distance = Input(kExtendInDistance);
    // The finite test cannot be folded into the limits, since a NaN compares false with both and
    // would pass. Limits apply to the magnitude: -5 is accepted as 5 is, while 0 is refused.
    if (!distance || FAILED(pf::ReadValueInput(distance, &distance_)) || !std::isfinite(distance_) ||
        std::fabs(distance_) < pf::SessionPrecision() || std::fabs(distance_) > GM_SIZE_DIAGONAL) {
        featureError_ = kExtendErrorDistance;
        return E_FAIL;
    }
    double type = 0.0;
    if (HRESULT hr = pf::ReadValueInput(Input(kExtendInType), &type); FAILED(hr)) {
        pf::ReportError(hr, "the extension type cannot be read", __FILE__, __LINE__, kExtendFunction);
        featureError_ = kExtendErrorType;
        return hr;
    }
    // Comes before the conversion to int, which is undefined for a value that does not fit. The
    // limit is 185 + 1, so 1e12 stops here, while 185.5 goes on.
    if (!std::isfinite(type) || std::fabs(type) > static_cast<double>(kExtendTypeSoft) + 1.0) {
        featureError_ = kExtendErrorType;
        return E_FAIL;
    }
    // Cuts off the fraction, so 184.9 is read as 184, the linear type of the kernel route.
    type_ = static_cast<int>(std::trunc(type));
    // Each route accepts its own codes; a code of the other route is refused even though it names
    // a known shape.
    const bool typeValid = KernelRoute() ? (type_ == kExtendTypeNatural || type_ == kExtendTypeLinear ||
                                            type_ == kExtendTypeSoft)
                                         : (type_ == kExtendTypeOlderLinear || type_ == kExtendTypeOlderNatural);
    if (!typeValid) {
        featureError_ = kExtendErrorType;
        return E_FAIL;
    }
    if (!KernelRoute())
        if (HRESULT hr = CheckFaceInput(); FAILED(hr)) return hr;

    if (HRESULT hr = ExtendCollectProxyEntities(edges, nEdges, &edges_, nullptr); FAILED(hr)) {
        pf::ReportError(hr, "an edge input gives no entity", __FILE__, __LINE__, kExtendFunction);
        featureError_ = kExtendErrorNoEdges;
        return hr;
    }
    if (!KernelRoute()) {
        // Older features extend one face, so each edge must be among the edges of that face. A
        // single stranger refuses the whole input.
        std::vector<int> own;
        if (int err = pf::AskTopolOfClass(face_, GM_CLASS_edge, own); err != GM_ERR_OK) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        // A plain search per edge, edges times face edges; the first edge not found ends it.
        for (int i = 0; i < edges_.Count(); ++i) {
            bool found = false;
            for (int e : own) found = found || e == edges_[i];
            if (!found) {
                featureError_ = kExtendErrorEdgeNotOfFace;
                return E_FAIL;
            }
        }
    }
    return S_OK;
}

// The older features' one face: its body, and the linear extension refused
// on analytic surfaces.
HRESULT ExtendSurfaceFeature::CheckFaceInput() {
    int n = 0;
    JIDREF* faces = List(kExtendInFaces, &n);
    TAG_LIST list;
    int first = 0;
    if (HRESULT hr = ExtendCollectProxyEntities(faces, n, &list, &first); FAILED(hr)) {
        pf::ReportError(hr, "a face input gives no entity", __FILE__, __LINE__, kExtendFunction);
        featureError_ = kExtendErrorNoFace;
        return hr;
    }
    // Asked before the count is tested, so that one condition can refuse a wrong count, an entity
    // that is not a face and a face without a body with the same error.
    body_ = pf::GetOwningBody(first);
    if (list.ValidCount() != 1 || !pf::IsOfClass(list[0], GM_CLASS_face) || !body_) {
        featureError_ = kExtendErrorFaceCount;
        return E_FAIL;
    }
    face_ = list[0];
    // Known here already, before any work is done; BoundaryRoute replaces it with the body it gets
    // back.
    resultBody_ = body_;
    int surface = 0, cls = 0;
    if (int err = pf::FaceAskSurface(face_, &surface)) {
        // A kernel error goes to kernelStatus_ and leaves featureError_ alone, unlike the input
        // errors, which have codes of their own.
        kernelStatus_ = err;
        return E_FAIL;
    }
    if (int err = pf::AskClass(surface, &cls)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // Plane to torus is refused for the linear type alone; the natural type may extend these
    // surfaces, and the linear type the others, a bsurf for instance.
    if (type_ == kExtendTypeOlderLinear && ExtendIsAnalyticClass(cls)) {
        featureError_ = kExtendErrorLinearOnAnalytic;
        return E_FAIL;
    }
    return S_OK;
}

// Does nothing for older features, whose body CheckFaceInput has already found.
HRESULT ExtendSurfaceFeature::PrepareWork() {
    if (KernelRoute()) {
        // edges of one sheet that is still there: any other is no edge to
        // extend across
        body_ = edges_.Count() > 0 ? pf::GetOwningBody(edges_[0]) : 0;
        // body_ serves as the flag of the loop: the first edge that is gone or belongs to another
        // body sets it to 0 and ends the walk. Edges a and b of body 7 with c of body 9 give 0.
        // Zero tags are passed over, and the test for existence comes before the edge is asked for
        // its body.
        for (int i = 0; body_ && i < edges_.Count(); ++i)
            if (edges_[i] && (!pf::IsEntity(edges_[i]) || pf::GetOwningBody(edges_[i]) != body_)) body_ = 0;
        if (!body_) {
            // The same feature error as for an edge that does not bound exactly one face, but with
            // E_INVALIDARG as the result.
            featureError_ = kExtendEdgeNotLaminar;
            return E_INVALIDARG;
        }
        resultBody_ = body_;
    }
    return S_OK;
}

HRESULT ExtendSurfaceFeature::Work() {
    if (!KernelRoute()) return BoundaryRoute();
    // A local copy goes in, since the call may change the body on its way to a failure;
    // resultBody_ takes the value on success only.
    int body = body_;
    int error = 0;
    const HRESULT hr =
        QXVornakExtend(type_, domain_.Get(), feature_.Get(), &body, featureId_, &error, &edges_, distance_);
    if (FAILED(hr)) {
        pf::ReportError(hr, "the sheet could not be extended", __FILE__, __LINE__, kExtendFunction);
        featureError_ = error ? error : kFeatureErrorGeneric;  // a kernel step failed without a code
        return hr;
    }
    resultBody_ = body;
    return S_OK;
}

// The older features: the edges checked, then the face grown in place.
HRESULT ExtendSurfaceFeature::BoundaryRoute() {
    int valid = 0, invalid = 0;
    // Two kinds of refusal: a returned error means the check itself could not be done, a count in
    // invalid means it was done and found edges unfit. An error code set earlier is kept.
    if (int err = ValidateExtendSurfaceInputEdgesForV12(nullptr, &edges_, &valid, &invalid)) {
        if (!featureError_) featureError_ = pf::FeatureErrorFromKernelError(err);
        return E_FAIL;
    }
    if (invalid) {
        featureError_ = kExtendEdgeNotLaminar;
        return E_FAIL;
    }
    int body = body_;
    bool checksPassed = false;
    int error = 0;
    // Unlike the kernel route this one needs the version, and every failure leaves as E_FAIL; the
    // cause remains in the feature error and the report.
    const HRESULT hr = QXModifyBoundaries(domain_.Get(), &body, featureId_, version_, &error, &edges_, distance_,
                                          type_, false, &checksPassed);
    if (FAILED(hr)) {
        pf::ReportError(hr, "the face could not be extended", __FILE__, __LINE__, kExtendFunction);
        featureError_ = error ? error : kFeatureErrorGeneric;  // a kernel step failed without a code
        return E_FAIL;
    }
    resultBody_ = body;
    return S_OK;
}

// Recomputes the line and the plane of the automatic dimension. CheckInputs reads the distance and
// the edges, and AutoDimension writes both records from the first edge. Work has nothing left to
// do.
class ExtendSurfaceDimension final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kExtendDimensionFunction;
            o.inputCount = kExtendDimensionInputs;
            o.autoDimension = true;
            // input 1 is the list of edges, read with the others
            o.readInput1 = false;
            return o;
        }();
        return options;
    }
    ExtendSurfaceDimension(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                           void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT AutoDimension() override;
    HRESULT Work() override { return S_OK; }

private:
    double distance_ = 0.0;
    TAG_LIST edges_;
};

HRESULT ExtendSurfaceDimension::CheckInputs() {
    // Queried just to make sure that the feature is a line; the interface is not used further, and
    // the later write goes through featureTyped_.
    ComPtr<IJLine> line;
    if (FAILED(pf::QueryAs(featureTyped_.Get(), line.ReleaseAndGetAddressOf())) || !line)
        return HRerrEx(E_POINTER, "the dimension is not a line", __FILE__, __LINE__, kExtendDimensionFunction);
    int n = 0;
    JIDREF* edges = List(kExtendDimensionInEdges, &n);
    if (!edges || n <= 0)
        return HRerrEx(E_FAIL, "no edges to dimension", __FILE__, __LINE__, kExtendDimensionFunction);
    JIDREF* distance = Input(kExtendDimensionInDistance);
    if (!distance) return E_POINTER;
    if (HRESULT hr = pf::ReadValueInput(distance, &distance_); FAILED(hr)) return hr;
    // Looser than the check of the feature itself: zero and negative distances pass, and the line
    // then has no length or an end below its start.
    if (!std::isfinite(distance_)) return E_INVALIDARG;
    return ExtendCollectProxyEntities(edges, n, &edges_, nullptr);
}

// The dimension runs from a point inside the first edge across it by the
// distance; its plane holds the line and the face's normal there.
HRESULT ExtendSurfaceDimension::AutoDimension() {
    // Safe to index because CheckInputs insists on at least one element and the collecting
    // function refuses an element without entities.
    const int edge = edges_[0];
    std::vector<int> faces;
    // An edge with several faces is measured against the first one the kernel lists.
    if (pf::AskTopolOfClass(edge, GM_CLASS_face, faces) != GM_ERR_OK || faces.empty()) return E_FAIL;
    tagGPosition p{};
    double across[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    // Nonzero means failure. On success it gives the point on the edge, the direction across it
    // and the normal used for the plane.
    if (QXGetOffsetVector(faces.front(), edge, &p, across, normal)) return E_FAIL;
    HostLineRecord line{};
    line.origin[0] = p.x, line.origin[1] = p.y, line.origin[2] = p.z;
    for (int i = 0; i < 3; ++i) line.direction[i] = across[i];
    // The line starts at the point itself and ends at the distance along the across direction: for
    // a distance of 12.5 it runs from 0 to 12.5.
    line.start = 0.0;
    line.end = distance_;
    if (HRESULT hr = pf::WriteLine(featureTyped_.Get(), line); FAILED(hr)) return hr;
    // The plane shares its origin and x direction with the line, which keeps the two aligned;
    // change one and the other must follow.
    HostPlaneRecord plane{};
    plane.origin[0] = p.x, plane.origin[1] = p.y, plane.origin[2] = p.z;
    for (int i = 0; i < 3; ++i) {
        plane.normal[i] = normal[i];
        plane.xDirection[i] = across[i];
    }
    return pf::WritePlane(featureTyped_.Get(), plane);
}

}  // namespace
}  // namespace surface

extern "C" HRESULT QXExtendSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    // The object lives for this one call, so no member value carries over from one recompute to
    // the next.
    surface::ExtendSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

extern "C" HRESULT JMCreateAutoDimensionForExtendSurface(int count, AssocArg* inputs, IUnknown* context,
                                                         IJAssocOutput* output, IUnknown** propertyCopy,
                                                         void* passThrough) {
    surface::ExtendSurfaceDimension dimension(count, inputs, context, output, propertyCopy, passThrough);
    const HRESULT hr = dimension.Run();
    // Every failure is turned into one code, so the caller cannot tell a missing edge from a bad
    // distance; success codes pass through unchanged.
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}
