// The mid surface on the recompute skeleton.
#include "surface/MidSurface.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <set>

#include "frame/Platform.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "surface/OffsetSurface.h"

namespace {

// Owner bodies of the kind a sheet-metal part's features answer with.
constexpr int kMidOwnerBodyKind = 1;

}  // namespace

HRESULT JMFindSheetMetalSolidBody(IUnknown* bodyOwner, std::vector<int>& bodies) {
    bodies.clear();
    if (!bodyOwner) return E_POINTER;
    // From the owner given back along the owners each builds on, until one
    // whose first body is a sheet-metal solid; the start of the chain stops
    // the walk with the bodies of the owner reached. Each owner is visited
    // once, so a chain that comes back on itself ends too.
    ComPtr<IUnknown> owner(bodyOwner);
    std::set<IUnknown*> visited{ComIdentity(bodyOwner)};
    for (;;) {
        bodies.clear();
        // The body may lie in another partition, which the mid surface only
        // reads (its changes there are discarded).
        HRESULT hr = pf::AskOwnerBodiesToRead(owner.Get(), kMidOwnerBodyKind, bodies);
        if (FAILED(hr)) return hr;
        if (bodies.empty()) return S_OK;
        int sheetMetal = 0, type = 0;
        pf::AskSheetMetalBodyData(bodies.front(), &sheetMetal);
        if (sheetMetal != 0 && pf::BodyAskType(bodies.front(), &type) == GM_ERR_OK && type == GM_BODY_type_solid)
            return S_OK;
        ComPtr<IUnknown> previous;
        hr = pf::PreviousBodyOwner(owner.Get(), previous);
        if (FAILED(hr)) return hr;
        if (!previous) return S_OK;
        ComPtr<IJBodyOwner> next = ComQuery<IJBodyOwner>(previous.Get());
        if (!next) return E_FAIL;
        if (!visited.insert(ComIdentity(previous.Get())).second) return S_OK;
        owner = previous;
    }
}

namespace surface {
namespace {

constexpr const char* kMidFunction = "JMMidSurfaceAssocFunc";
constexpr const char* kMidDebugName = "midsurf";
constexpr int kMidInputs = 12;
constexpr int kMidInFraction = 2;
constexpr int kMidInSide = 3;

constexpr int kMidErrorBadInput = 21;
constexpr int kMidErrorNoSideFaces = 277;

constexpr int kMidSideFirst = 1;
constexpr int kMidSideSecond = 2;
// The offset goes into the sheet: the distance is applied from side 1,
// which negates it along the faces' outward normals.
constexpr int kMidOffsetSide = 1;
constexpr int kMidOffsetKind = 109;
constexpr int kMidVersionNameUntokenised = 2;
// 0.1 inch, for a sheet-metal body that gives no thickness.
constexpr double kMidDefaultThickness = 0.00254;

class MidSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kMidFunction;
            o.inputCount = kMidInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            o.debugName = kMidDebugName;
            return o;
        }();
        return options;
    }
    MidSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                      void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    double fraction_ = 0.0;
    int side_ = kMidSideSecond;
    int body_ = 0;
    double thickness_ = kMidDefaultThickness;
    std::vector<int> faces_;
    ComPtr<IUnknown> ownerDomain_;
    ComPtr<IUnknown> table_;
    int mark_ = 0;
    bool tokenised_ = false;
    pf::ReadOnlyBracket bodyBracket_;
};

HRESULT MidSurfaceFeature::CheckInputs() {
    double value = 0.0;
    JIDREF* fraction = Input(kMidInFraction);
    // a fraction of the thickness: the sheet lies within the plate
    if (!fraction || !fraction->object || FAILED(pf::ReadValueInput(fraction, &value)) || !(value >= 0.0) ||
        !(value <= 1.0)) {
        featureError_ = kMidErrorBadInput;
        return E_FAIL;
    }
    fraction_ = value;
    JIDREF* side = Input(kMidInSide);
    if (!side || !side->object || FAILED(pf::ReadValueInput(side, &value)) || !std::isfinite(value)) {
        featureError_ = kMidErrorBadInput;
        return E_FAIL;
    }
    side_ = (int)std::trunc(value) == kMidSideFirst ? kMidSideFirst : kMidSideSecond;
    return S_OK;
}

HRESULT MidSurfaceFeature::PrepareWork() {
    // The sheet-metal solid: an owner without one has nothing to offset.
    std::vector<int> bodies;
    const HRESULT found = JMFindSheetMetalSolidBody(input1Typed_.Get(), bodies);
    if (FAILED(found)) return found;
    if (bodies.empty()) {
        // Nothing to take a mid surface of is a failure, never an empty success.
        pf::ReportError(E_FAIL, "the body owner has no body", __FILE__, __LINE__, kMidFunction);
        featureError_ = kMidErrorNoSideFaces;
        return E_FAIL;
    }
    body_ = bodies.front();
    // no thickness given: the default; one that is no length: refused
    const double thickness = pf::AskSheetThickness(body_);
    if (thickness != 0.0 && !(std::isfinite(thickness) && thickness > 0.0)) {
        featureError_ = kMidErrorBadInput;
        return E_FAIL;
    }
    if (thickness > 0.0) thickness_ = thickness;
    // A distance of nothing would post the side's faces as the mid surface.
    const double distance = thickness_ * fraction_;
    if (!std::isfinite(distance) || std::fabs(distance) <= pf::SessionPrecision()) {
        featureError_ = kMidErrorBadInput;
        return E_FAIL;
    }

    // The faces of the chosen side.
    std::vector<int> all;
    if (pf::AskTopolOfClass(body_, GM_CLASS_face, all) != GM_ERR_OK || all.empty()) return E_FAIL;
    for (int f : all)
        if (pf::IsWallOrBendFace(f) && pf::AskSheetSide(f) == side_) faces_.push_back(f);
    if (faces_.empty()) {
        featureError_ = kMidErrorNoSideFaces;
        return E_FAIL;
    }

    // An owner that no feature's domain holds gives no body to work on.
    if (FAILED(pf::GetFeatureDomain(input1Typed_.Get(), &ownerDomain_)) || !ownerDomain_)
        return Fail(kFeatureErrorInput1);
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), &table_)) || !table_) {
        pf::ReportError(E_FAIL, "no moniker table", __FILE__, __LINE__, kMidFunction);
        return Fail(kFeatureErrorNaming);
    }
    // A sheet-metal body of another partition is only read: whatever the
    // tokens change there is discarded when the recompute ends.
    int bodyPartition = 0, partPartition = 0;
    if (int err = pf::AskPartition(body_, &bodyPartition); err != GM_ERR_OK) return Fail(pf::FeatureErrorFromKernelError(err));
    if (int err = pf::AskPartition(targetEntity_, &partPartition); err != GM_ERR_OK)
        return Fail(pf::FeatureErrorFromKernelError(err));
    if (bodyPartition != partPartition && FAILED(bodyBracket_.Open(body_))) return Fail(kFeatureErrorBracket);
    return S_OK;
}

HRESULT MidSurfaceFeature::Work() {
    TAG_LIST faces;
    for (int f : faces_) faces.Add(f);
    tokenised_ = true;
    if (FAILED(JMTokenizeOffsetSurfEntities(&faces, input1Typed_.Get(), ownerDomain_.Get(), table_.Get(),
                                            version_ == 0)))
        return Fail(kFeatureErrorNaming);
    const GUserText label("MidSurface");
    int sheet = 0;
    if (int err = QX_FACE_offset(&faces, thickness_ * fraction_, kMidOffsetSide, kMidOffsetKind, nullptr,
                                 targetEntity_, &sheet, &mark_, &label, 0)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    resultBody_ = sheet;  // deleted with the bracket on failure
    if (FAILED(QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(feature_.Get(), domain_.Get(), featureId_, sheet,
                                                                      version_ >= kMidVersionNameUntokenised))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    return S_OK;
}

void MidSurfaceFeature::Cleanup(HRESULT /*status*/) {
    if (tokenised_ && pf::IsEntity(body_)) JMDeleteTemporaryAttributeTokens(body_);
    if (mark_) {
        pf::PmarkDelete(mark_);
        mark_ = 0;
    }
}

HRESULT MidSurfaceFeature::FinalStatus(HRESULT hr) {
    bodyBracket_.Close();
    return RecomputeFrame::FinalStatus(hr);
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMMidSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough) {
    surface::MidSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
