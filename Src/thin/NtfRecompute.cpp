// The recompute functions of the protrusion and cutout made normal to
// faces: one worker decodes the curve input, tags and copies the part body,
// imprints the curves on the copy, and builds the tool from the region they
// bound (see NtfBody.cpp).
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <cmath>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "thin/TagAttributes.h"

namespace {

constexpr int kNtfInputs = 9;
constexpr double kNtfTolerance = 1e-5;
// The kind of bodies asked of input 1's body owner: the design body.
constexpr int kNtfDesignBodies = 4;

// Feature errors of the engine.
constexpr int kNtfErrorKernel = 51;
constexpr int kNtfErrorThickness = 2852;
constexpr int kNtfErrorSides = 2853;
constexpr int kNtfErrorSideCode = 2854;
constexpr int kNtfErrorCurves = 2855;
constexpr int kNtfErrorNotClosed = 2856;
constexpr int kNtfErrorBranching = 2859;
constexpr int kNtfErrorMissesPart = 2861;

tb::frame::RecomputeOptions NtfOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMNormalToFaceRegenerateFunction";
    o.inputCount = kNtfInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.inputsAfterContext = true;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.debugName = "FinalRst";
    return o;
}

class NormalToFaceFeature final : public tb::frame::RecomputeFrame {
public:
    NormalToFaceFeature(int kind, int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                        IUnknown** propertyCopy, void* passThrough)
        : RecomputeFrame(Options(), count, inputs, context, output, propertyCopy, passThrough), kind_(kind) {}
    ~NormalToFaceFeature() override {
        JMReleaseCurveSetMemory(&parents_);
        JMDeallocateMemoryForImprintInfo(sets_, &imprints_);
        JMDeallocateMemoryForSideInfo(sets_, &sides_);
        JMDeallocateCurveParents(&curves_);
    }
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = NtfOptions();
        return o;
    }

private:
    HRESULT Fail(int featureError, HRESULT hr = E_FAIL) {
        featureError_ = featureError;
        return hr;
    }

    HRESULT CheckInputs() override {
        if (kind_ != kNormalToFaceProtrusion && kind_ != kNormalToFaceCutout) return E_INVALIDARG;
        int n = 0;
        JIDREF* list = List(2, &n);
        if (!list || n < 1) return Fail(kNtfErrorCurves);
        int curveCount = 0;
        if (FAILED(JMExtractInputCurvesFromAssocArgs(n, list, &curveCount, &curves_)) || curveCount < 1)
            return Fail(kNtfErrorCurves);
        for (int i = 0; i < curveCount; ++i) {
            ComPtr<IJTopoProxy> proxy;
            if (SUCCEEDED(pf::QueryAs(curves_[i], proxy.ReleaseAndGetAddressOf())))
                if (!proxies_.Append(curves_[i])) return Fail(kNtfErrorCurves, E_OUTOFMEMORY);
        }
        if (proxies_.count < 1) return Fail(kNtfErrorCurves);
        if (FAILED(JMExtractSideInfoParentsFromAssocArgs(&proxies_, n, list, &sideParents_)) || sideParents_.count < 1)
            return Fail(kNtfErrorSides);
        if (FAILED(JMExtractCurveSetIndices(&proxies_, n, list, &indices_)) || indices_.count < 1)
            return Fail(kNtfErrorCurves);
        if (FAILED(RemoveAllFailedCurves(&proxies_)) || proxies_.count < 1) return Fail(kNtfErrorCurves);
        if (JMCheckCurveSetsClosed(&indices_, &proxies_, feature_.Get(), version_ >= 1)) return Fail(kNtfErrorNotClosed);
        // The thickness: a finite distance above zero.
        double thickness = 0.0;
        if (FAILED(pf::ReadValueInput(FirstOf(3), &thickness)) || !std::isfinite(thickness) || thickness <= 0.0)
            return Fail(kNtfErrorThickness);
        thickness_ = thickness;
        double side = 0.0;
        if (FAILED(pf::ReadValueInput(FirstOf(4), &side)) || !std::isfinite(side) || std::fabs(side) > 1e9)
            return Fail(kNtfErrorSideCode);
        sideCode_ = static_cast<int>(side);
        return S_OK;
    }
    // A value input given as a single reference or as a one-element list.
    JIDREF* FirstOf(int index) const {
        int n = 0;
        if (JIDREF* list = List(index, &n); list && n > 0) return list;
        return Input(index);
    }

    HRESULT PrepareWork() override {
        std::vector<int> bodies;
        if (!input1Typed_ || FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kNtfDesignBodies, bodies)) ||
            bodies.size() != 1)
            return E_FAIL;
        target_ = bodies.front();
        sets_ = GetNumSets(&indices_);
        if (sets_ < 1) return Fail(kNtfErrorCurves);
        if (HRESULT hr = JMAllocateMemoryForSideInfo(sets_, &sides_); FAILED(hr)) return Fail(kNtfErrorKernel, hr);
        if (FAILED(JMComputeSideInfo(&sideParents_, sets_, sides_))) return Fail(kNtfErrorSides);
        if (FAILED(JMGetCurveParentDomainAndEntities(&proxies_, &parents_))) return Fail(kNtfErrorCurves);
        return S_OK;
    }
    int PartitionEntity() const override { return target_; }

    HRESULT Work() override {
        ComPtr<IUnknown> table;
        if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), table.ReleaseAndGetAddressOf())) ||
            !table)
            return E_POINTER;
        // The part body tagged and copied: the copy's entities lead back to
        // the part's through their tags.
        std::vector<int> faces;
        if (pf::BodyAskFaces(target_, faces)) return Fail(kNtfErrorKernel);
        for (int f : faces)
            if (JMTagFaceEdgesAndVertices(f)) return Fail(kNtfErrorKernel);
        const int copied = pf::Copy(target_, &working_);
        for (int f : faces) JMDetachTagTranstively(f);
        if (copied || !working_) return Fail(kNtfErrorKernel);

        const int before = pf::BodyFaceCount(working_);
        int endFlags = 0;
        NtfPlaneRecord noPlane;
        bool nothing = false;
        if (FAILED(NtfGenerateImprintInfo(feature_.Get(), working_, kNtfTolerance, &noPlane, parents_, &indices_,
                                          &imprints_, &endFlags, &nothing)))
            return Fail(nothing ? kNtfErrorMissesPart : kNtfErrorKernel);
        const int after = pf::BodyFaceCount(working_);
        if (before < 0 || after < 0) return Fail(kNtfErrorKernel);
        if (after == before) return Fail(kNtfErrorMissesPart);
        for (int s = 0; s < sets_; ++s) {
            TAG_LIST edges(imprints_[s].edgeCount, imprints_[s].edges);
            if (JMDoCurvesOverlap(&edges)) return Fail(kNtfErrorBranching);
        }
        int error = 0;
        const HRESULT hr = JMGenerateBrepForNormalToFaceFeature(
            &target_, sets_, sides_, imprints_, input1Typed_.Get(), feature_.Get(), thickness_, sideCode_, kind_,
            &error, mark_.Slot(), &working_, nullptr, 0, 1);
        if (FAILED(hr)) {
            featureError_ = error ? error : kNtfErrorKernel;
            return E_FAIL;
        }
        resultBody_ = target_;
        return S_OK;
    }
    void Cleanup(HRESULT) override {
        if (working_) pf::DeleteIfAlive(working_);
        working_ = 0;
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = target_;
        records[0].resultKind = kResultKindUnset;
    }

    const int kind_;
    IUnknown** curves_ = nullptr;
    NtfProxyArray proxies_;
    NtfProxyArray sideParents_;
    NtfIndexArray indices_;
    int sets_ = 0;
    SideInfo* sides_ = nullptr;
    ImprintInfo* imprints_ = nullptr;
    CurveParent* parents_ = nullptr;
    double thickness_ = 0.0;
    int sideCode_ = 0;
    int target_ = 0;
    int working_ = 0;
    pf::PartitionMark mark_;
};

}  // namespace

extern "C" HRESULT JMNormalToFaceRegenerateFunction(int kind, int count, AssocArg* inputs, IUnknown* context,
                                                    IJAssocOutput* output, IUnknown** propertyCopy,
                                                    void* passThrough) {
    NormalToFaceFeature f(kind, count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}

extern "C" HRESULT JMNormalToFaceProtrusionsAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                          IJAssocOutput* output, IUnknown** propertyCopy,
                                                          void* passThrough) {
    return JMNormalToFaceRegenerateFunction(kNormalToFaceProtrusion, count, inputs, context, output, propertyCopy,
                                            passThrough);
}

extern "C" HRESULT JMNormalToFaceCutoutsAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                      IJAssocOutput* output, IUnknown** propertyCopy,
                                                      void* passThrough) {
    return JMNormalToFaceRegenerateFunction(kNormalToFaceCutout, count, inputs, context, output, propertyCopy,
                                            passThrough);
}
