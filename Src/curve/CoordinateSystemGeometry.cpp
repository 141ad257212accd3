// A coordinate system's body rebuilt outside a recompute, from what its
// object stores: the stored placement when there is one, else the placement
// its definition's values give. The body is posted through the object's body
// feature.
#include <tarnbrook/codes.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/records.h>

#include <cmath>

#include "curve/CoordinateSystems.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"

namespace curve {

namespace {

constexpr const char* kCsysGeometry = "JMCreateCoordinateSystemGeometry";
// The one feature error a feature may be rebuilt in besides warnings, and
// only while its document is in the state that allows it (its code is then
// cleared).
constexpr int kCsysErrorRebuildAllowed = 40;
constexpr int kCsysDocumentStateRebuild = 3;
constexpr int kCsysGeometryDefaultMode = 2;
constexpr int kCsysGeometryPostFlags = 100;
constexpr double kCsysGeometryTypeRelative = 2.0;

// What the definition gives when no placement is stored.
struct CsysStoredDefinition {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    double type = 0;
    int originIsAbsolute = 0;
    int referenceBody = 0;
};

HRESULT ReadCsysDefinition(IJCoordinateSystemDefinition* definition, CsysStoredDefinition* out) {
    if (FAILED(definition->GetPlacementValues(&out->d, &out->e, &out->f, &out->a, &out->b, &out->c, 0)) ||
        FAILED(definition->GetCreationType(&out->type)))
        return E_FAIL;
    // Numbers that are not finite never reach the kernel.
    for (double v : {out->a, out->b, out->c, out->d, out->e, out->f, out->type})
        if (!std::isfinite(v)) return E_FAIL;
    if (out->type == kCsysGeometryTypeRelative) {
        ComPtr<IUnknown> keyPoint;
        if (FAILED(definition->GetKeyPoint(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           keyPoint.ReleaseAndGetAddressOf())))
            return E_FAIL;
        if (keyPoint) out->originIsAbsolute = 1;
    }
    ComPtr<IUnknown> reference;
    HRESULT hr = definition->GetReference(reference.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return TB_REPORT(hr, "the reference coordinate system cannot be asked", kCsysGeometry);
    if (reference && FAILED(hr = FirstOwnedCsysBody(reference.Get(), &out->referenceBody)))
        return TB_REPORT(hr, "the reference coordinate system gives no body", kCsysGeometry);
    return S_OK;
}

// Whether a feature with this error may be rebuilt; *error is cleared for
// the code its document's state allows.
bool CsysRebuildAllowed(IUnknown* object, int* error) {
    if (*error == 0 || pf::IsWarningStatus(*error)) return true;
    if (*error != kCsysErrorRebuildAllowed) return false;
    int state = 0;
    if (FAILED(pf::AskDocumentState(object, &state)) || state != kCsysDocumentStateRebuild) return false;
    *error = 0;
    return true;
}

}  // namespace

}  // namespace curve

extern "C" HRESULT JMCreateCoordinateSystemGeometry(IUnknown* object) {
    using namespace curve;
    if (!object) return E_INVALIDARG;
    ComPtr<IJBodyFeature> bodyFeature = ComQuery<IJBodyFeature>(object);
    ComPtr<IJFeatureErrorStatus> errorStatus = ComQuery<IJFeatureErrorStatus>(object);
    if (!bodyFeature || !errorStatus) return E_FAIL;

    const HRESULT current = errorStatus->GetErrorStatus(nullptr, nullptr);
    if (FAILED(current)) return E_FAIL;
    int featureError = static_cast<int>(current);
    if (!CsysRebuildAllowed(object, &featureError)) return E_FAIL;

    ComPtr<IJCoordinateSystem> placement = ComQuery<IJCoordinateSystem>(object);
    if (!placement) return E_FAIL;
    GTransform stored{};
    const bool haveStored = SUCCEEDED(placement->GetTransform(&stored));
    ComPtr<IJCoordinateSystemDefinition> definition = ComQuery<IJCoordinateSystemDefinition>(object);
    if (!definition) return E_FAIL;
    CsysStoredDefinition values;
    if (!haveStored && FAILED(ReadCsysDefinition(definition.Get(), &values))) return E_FAIL;
    int mode = kCsysGeometryDefaultMode;
    if (FAILED(definition->GetOrientationMode(&mode, 0))) mode = kCsysGeometryDefaultMode;
    if (ComPtr<IJResultBody> result = ComQuery<IJResultBody>(object)) result->PrepareRebuild();

    int featureId = 0;
    ComPtr<IUnknown> domain;
    int partBody = 0;
    if (FAILED(pf::GetFeatureId(object, &featureId)) || FAILED(pf::GetFeatureDomain(object, domain.ReleaseAndGetAddressOf())) ||
        !domain || FAILED(pf::AskPartPartitionEntity(domain.Get(), &partBody)) || !partBody)
        return E_FAIL;

    pf::ChangeBracket bracket;
    if (FAILED(bracket.Open(partBody))) return E_FAIL;
    int transform = 0;
    int status = GM_ERR_OK;
    GTransform built{};
    if (haveStored) {
        status = pf::TransformCreate(stored, &transform);
    } else {
        tagGUnitVector x{0, 0, 0}, y{0, 0, 0}, z{0, 0, 0};
        tagGPosition origin{0, 0, 0};
        if (values.referenceBody != 0 &&
            FAILED(JMGetCoordinateSystemDataFromVornakBody(values.referenceBody, &x, &y, &z, &origin)))
            status = kCsysGeometryFailure;
        else
            status = BuildCoordinateSystemTransform(values.a, values.b, values.c, values.d, values.e, values.f,
                                                    values.type, mode, x, y, z, origin, values.originIsAbsolute,
                                                    &transform, &built);
    }
    int body = 0;
    if (status == GM_ERR_OK) status = JMCreateCoordinateSystem(domain.Get(), featureId, transform, &body);
    pf::DeleteIfAlive(transform);
    bool builtOk = status == GM_ERR_OK;
    if (!builtOk) {
        featureError = pf::FeatureErrorFromKernelError(status);
    } else if (FAILED(pf::NameResultBody(domain.Get(), body, featureId))) {
        featureError = kFeatureErrorNaming;
        builtOk = false;
    }
    // The placement the values gave is stored once its body stands.
    if (builtOk && !haveStored && FAILED(placement->SetTransform(&built))) builtOk = false;
    // A rebuild that fails leaves the part as it was: nothing is posted and
    // the placement stays as stored.
    if (!builtOk) {
        bracket.Discard();
        TB_REPORT(E_FAIL, "the coordinate system's body cannot be rebuilt", kCsysGeometry);
        return E_FAIL;
    }
    bracket.Close();
    const int endMark = *bracket.EndMark();
    if (endMark == 0) return E_FAIL;

    FeatureResultBody record;
    record.resultEntity = body;
    record.resultKind = kResultKindCoordinateSystem;
    record.namingMode = kNamingFeatureId;
    record.namingValue.namingId = featureId;
    const HRESULT posted = bodyFeature->PostBodyResults(1, &record, endMark, nullptr, featureError,
                                                        kCsysGeometryPostFlags, 0);
    return FAILED(posted) ? E_FAIL : S_OK;
}
