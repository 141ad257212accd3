// The intersection curve feature: where two face sets, a face set and a
// reference plane, or two reference planes meet, as a construction curve.
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 and
// 3 the operands (a topology input of faces or bodies, or a reference
// plane), 4 not read. A curve the builder had to leave out (one running
// along a curve already collected) is posted as the warning 293 with the
// curve.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_wire_imprint.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "curve/IntersectOperands.h"
#include "curve/IntersectionCurve.h"
#include "frame/Platform.h"
#include "frame/PlatformIntersections.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace curve {

namespace {

constexpr const char* kIntCurveFunction = "JMIntersectionCurveAssocFunc";
constexpr int kIntCurveInputs = 5;
constexpr int kIntCurveInOperand1 = 2;
constexpr int kIntCurveInOperand2 = 3;

// Feature errors of the operands.
constexpr int kIntCurveOperand1Missing = 280;
constexpr int kIntCurveOperand1Unread = 281;
constexpr int kIntCurveOperand2Missing = 282;
constexpr int kIntCurveOperand2Unread = 283;

// Versions from which the builder makes one wire at once, names by tokens
// and keeps the orientation.
constexpr int kIntCurveOneWireVersion = 1;
constexpr int kIntCurveTokenVersion = 2;
constexpr int kIntCurveOrientVersion = 3;

class IntersectionCurveFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kIntCurveFunction;
            o.inputCount = kIntCurveInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            o.debugName = "intcurv";
            return o;
        }();
        return options;
    }
    IntersectionCurveFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                             void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    // Reads one operand; the feature error of a missing or unreadable one.
    HRESULT ReadOperand(int index, IntersectOperand& operand, int missing, int unread);

    IntersectOperandPair pair_;
    IntersectionOrientationStore* store_ = nullptr;
};

HRESULT IntersectionCurveFeature::ReadOperand(int index, IntersectOperand& operand, int missing, int unread) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) {
        featureError_ = missing;
        return E_FAIL;
    }
    if (pf::IsTopoProxyIID(ref->iid)) {
        operand.kind = IntersectOperandKind::Faces;
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(pf::QueryAs(ref->object, &proxy)) || !proxy) {
            featureError_ = missing;
            return E_FAIL;
        }
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) {
            featureError_ = unread;
            return E_FAIL;
        }
        // Faces as they are, bodies by all their faces; nothing else.
        for (int entity : entities) {
            int cls = 0;
            if (!entity || pf::AskClass(entity, &cls) != 0) continue;
            if (cls == GM_CLASS_face) {
                operand.entities.Add(entity);
            } else if (cls == GM_CLASS_body) {
                std::vector<int> faces;
                if (pf::BodyAskFaces(entity, faces) != 0) continue;
                for (int f : faces) operand.entities.Add(f);
            }
        }
        if (operand.entities.IsEmpty()) {
            featureError_ = unread;
            return E_FAIL;
        }
        for (int i = 0; i < operand.entities.Count(); ++i) operand.bodies.Add(pf::GetOwningBody(operand.entities[i]));
        if (FAILED(pf::AskOwningFeature(proxy.Get(), &operand.feature)) || !operand.feature ||
            FAILED(pf::GetFeatureDomain(operand.feature.Get(), &operand.part)) || !operand.part) {
            featureError_ = unread;
            return E_FAIL;
        }
        return S_OK;
    }
    if (ref->iid == IJRefPlane::iid) {
        operand.kind = IntersectOperandKind::RefPlane;
        ComPtr<IJRefPlane> plane;
        if (FAILED(pf::QueryAs(ref->object, &plane)) || !plane) {
            featureError_ = missing;
            return E_FAIL;
        }
        if (FAILED(pf::ReadRefPlane(plane.Get(), &operand.plane))) {
            featureError_ = unread;
            return E_FAIL;
        }
        return pf::GetFeatureId(plane.Get(), &operand.namingId);
    }
    featureError_ = missing;
    return E_FAIL;
}

HRESULT IntersectionCurveFeature::CheckInputs() {
    HRESULT hr = ReadOperand(kIntCurveInOperand1, pair_.first, kIntCurveOperand1Missing, kIntCurveOperand1Unread);
    if (FAILED(hr)) return hr;
    return ReadOperand(kIntCurveInOperand2, pair_.second, kIntCurveOperand2Missing, kIntCurveOperand2Unread);
}

HRESULT IntersectionCurveFeature::PrepareWork() {
    // The orientation store the feature keeps between recomputes.
    ComPtr<IJResultBody> result;
    HRESULT hr = pf::QueryAs(feature_.Get(), &result);
    if (FAILED(hr) || !result) {
        pf::ReportError(FAILED(hr) ? hr : E_POINTER, "the feature hands out no result interface", "intcurv",
                        __LINE__, kIntCurveFunction);
        return FAILED(hr) ? hr : E_POINTER;
    }
    PersistentPairList* list = nullptr;
    hr = result->GetPersistentPairs(&list);
    if (FAILED(hr)) {
        pf::ReportError(hr, "the feature's orientation store cannot be had", "intcurv", __LINE__, kIntCurveFunction);
        return hr;
    }
    store_ = list;
    return S_OK;
}

HRESULT IntersectionCurveFeature::Work() {
    TAG_LIST excluded;
    int warning = 0;
    int body = 0;
    int status = 0;
    // Without a store, orientation is not kept (the builder never sees a
    // missing store).
    const int keep = version_ >= kIntCurveOrientVersion && store_ ? 1 : 0;
    status = QX_INTCURVE_create(&pair_, featureId_, domain_.Get(), feature_.Get(), &body, &warning, &excluded,
                                version_ >= kIntCurveOneWireVersion, version_ >= kIntCurveTokenVersion, version_, keep,
                                store_);
    if (status != 0) {
        pf::DeleteIfAlive(body);
        kernelStatus_ = status;
        return E_FAIL;
    }
    std::vector<int> edges;
    if (!body || pf::BodyAskEdges(body, edges) != 0 || edges.empty()) {
        // The operands do not meet: no curve is no result.
        pf::DeleteIfAlive(body);
        kernelStatus_ = GM_ERR_no_intersection;
        return E_FAIL;
    }
    // The builder's segment tags are for the weld, which reads them at once;
    // the feature keeps none on its curve.
    int attdef = 0;
    pf::AskTagAttdef(&attdef);
    if (attdef)
        for (int edge : edges) pf::DeleteAttribs(edge, attdef);
    resultBody_ = body;
    if (warning) featureError_ = warning;
    return S_OK;
}

void IntersectionCurveFeature::Cleanup(HRESULT /*status*/) {
    // The tokens the builder wrote on the operands' faces to name the curve
    // are not left on the inputs.
    for (const IntersectOperand* op : {&pair_.first, &pair_.second}) {
        if (op->kind != IntersectOperandKind::Faces) continue;
        for (int i = 0; i < op->bodies.Count(); ++i) {
            int body = op->bodies[i];
            if (body) JMDeleteTemporaryAttributeTokensOnBody(&body);
        }
    }
}

}  // namespace

}  // namespace curve

extern "C" HRESULT JMIntersectionCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown** copy, void* pass) {
    curve::IntersectionCurveFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
