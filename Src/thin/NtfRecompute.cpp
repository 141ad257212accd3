// The recompute functions of the protrusion and cutout made normal to
// faces: one worker decodes the curve input, tags and copies the part body,
// imprints the curves on the copy, and builds the tool from the region they
// bound (see NtfBody.cpp).
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>

#include "frame/Platform.h"
#include "frame/PlatformDomains.h"
#include "frame/PlatformSheets.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "thin/TagAttributes.h"

namespace {

// Runs three kinds of feature through one class whose overrides are driven by Run. CheckInputs
// decodes the input list into proxies, set indices and side parents; PrepareWork settles the
// target body and sizes the arrays for each set; Work imprints the curves on a tagged copy and
// hands everything to the body builder. Each step relies on members filled by the one before, so
// the order matters. Failures leave a feature error code in featureError_ where one applies. The
// trimmed surface takes its own branches for target, tolerance and naming, and the exported
// functions at the end differ only in the kind they pass.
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
// A trimmed surface starts from this code and keeps it on success.
constexpr int kNtfTrimStartError = 137;
// Replaces the default 1e-5 for trimmed surfaces of certain versions; protrusions and cutouts keep
// the default.
constexpr double kNtfFineTolerance = 1e-6;
constexpr int kNtfVersionLowBits = 0xFFFF;
constexpr int kNtfVersionHighShift = 16;
constexpr int kNtfFineToleranceVersion = 3;
constexpr int kNtfTrimSurfaceInput = 8;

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
    // A trimmed surface declares neither effect on material. The base is built before kind_ is
    // set, so the options cannot depend on the kind.
    NormalToFaceFeature(int kind, int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                        IUnknown** propertyCopy, void* passThrough)
        : RecomputeFrame(Options(), count, inputs, context, output, propertyCopy, passThrough), kind_(kind) {
        if (kind_ == kNormalToFaceTrimSurface) featureError_ = kNtfTrimStartError;
        if (kind_ == kNormalToFaceProtrusion) DeclareEffect(tb::frame::ResultEffect::AddsMaterial);
        if (kind_ == kNormalToFaceCutout) DeclareEffect(tb::frame::ResultEffect::RemovesMaterial);
    }
    // Releases what the steps allocated, including after an early failure, when the members still
    // have their initial null and zero values. sets_ is passed as the element count of imprints_
    // and sides_, so it must not change once they are allocated.
    ~NormalToFaceFeature() override {
        JMReleaseCurveSetMemory(&parents_);
        JMDeallocateMemoryForImprintInfo(sets_, &imprints_);
        JMDeallocateMemoryForSideInfo(sets_, &sides_);
        JMDeallocateCurveParents(&curves_);
    }
    // Static because the base constructor needs the options before the members of this class
    // exist. They are built once and shared by later recomputes.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = NtfOptions();
        return o;
    }

private:
    // Records the code and gives back the HRESULT, so that a check can fail in one return
    // statement. A plain return of an HRESULT leaves featureError_ as it was.
    HRESULT Fail(int featureError, HRESULT hr = E_FAIL) {
        featureError_ = featureError;
        return hr;
    }

    bool Trim() const { return kind_ == kNormalToFaceTrimSurface; }

    HRESULT CheckInputs() override {
        if (kind_ != kNormalToFaceProtrusion && kind_ != kNormalToFaceCutout && !Trim()) return E_INVALIDARG;
        int n = 0;
        JIDREF* list = List(2, &n);
        if (!list || n < 1) return Fail(kNtfErrorCurves);
        int curveCount = 0;
        if (FAILED(JMExtractInputCurvesFromAssocArgs(n, list, &curveCount, &curves_)) || curveCount < 1)
            return Fail(kNtfErrorCurves);
        // A trimmed surface with a single input object may be cut by a plane, by curves or by
        // other entities, so the object is examined here. In the other cases the objects are taken
        // as curves.
        if (Trim() && curveCount == 1) {
            ComPtr<IJRefPlane> plane;
            if (SUCCEEDED(pf::QueryAs(curves_[0], plane.ReleaseAndGetAddressOf()))) {
                // A reference plane cuts the surface in place of curves.
                if (!proxies_.Append(curves_[0])) return Fail(kNtfErrorCurves, E_OUTOFMEMORY);
                HostPlaneRecord record{};
                if (FAILED(pf::ReadRefPlane(curves_[0], &record))) return Fail(kNtfErrorCurves);
                // NaN and infinity are turned away before the record is copied into plane_, which
                // the imprint step reads.
                for (int k = 0; k < 3; ++k)
                    if (!std::isfinite(record.origin[k]) || !std::isfinite(record.normal[k]) ||
                        !std::isfinite(record.xDirection[k]))
                        return Fail(kNtfErrorCurves);
                plane_.origin = tagGPosition{record.origin[0], record.origin[1], record.origin[2]};
                plane_.normal = tagGUnitVector{record.normal[0], record.normal[1], record.normal[2]};
                plane_.xDirection = tagGUnitVector{record.xDirection[0], record.xDirection[1], record.xDirection[2]};
                if (!NtfHasPlane(&plane_)) return Fail(kNtfErrorCurves);
                // Makes PrepareSets read the side as a plain value instead of computing it from
                // curves.
                curvesFlag_ = false;
                if (FAILED(pf::GetFeatureId(curves_[0], &planeId_))) return E_FAIL;
                return ReadSetsAndTrimInputs(n, list);
            }
            ComPtr<IJTopoProxy> proxy;
            if (FAILED(pf::QueryAs(curves_[0], proxy.ReleaseAndGetAddressOf()))) return E_POINTER;
            if (!proxies_.Append(curves_[0])) return Fail(kNtfErrorCurves, E_OUTOFMEMORY);
            std::vector<int> entities;
            TAG_LIST list2;
            if (SUCCEEDED(pf::AskSelectionEntities(curves_[0], entities)))
                for (int e : entities) list2.Add(e);
            int all = 0;
            JMAreAllCurves(&list2, &all);
            // A selection that is empty or holds something other than curves clears the flag, and
            // the side is then read as a value.
            curvesFlag_ = all != 0 && list2.Count() > 0;
        } else {
            for (int i = 0; i < curveCount; ++i) {
                ComPtr<IJTopoProxy> proxy;
                // Objects that are no topology proxies are skipped without an error. If none is
                // left, the count check in ReadSetsAndTrimInputs fails.
                if (SUCCEEDED(pf::QueryAs(curves_[i], proxy.ReleaseAndGetAddressOf())))
                    if (!proxies_.Append(curves_[i])) return Fail(kNtfErrorCurves, E_OUTOFMEMORY);
            }
        }
        return ReadSetsAndTrimInputs(n, list);
    }
    // The side parents and curve sets of the list; the trimmed surface's
    // side code, tolerance and target, or the thickness and side code.
    HRESULT ReadSetsAndTrimInputs(int n, JIDREF* list) {
        if (proxies_.count < 1) return Fail(kNtfErrorCurves);
        if (FAILED(JMExtractSideInfoParentsFromAssocArgs(&proxies_, n, list, &sideParents_)) || sideParents_.count < 1)
            return Fail(kNtfErrorSides);
        if (FAILED(JMExtractCurveSetIndices(&proxies_, n, list, &indices_)) || indices_.count < 1)
            return Fail(kNtfErrorCurves);
        // Removing failed curves can empty the array, so the count is tested again.
        if (curvesFlag_ && (FAILED(RemoveAllFailedCurves(&proxies_)) || proxies_.count < 1))
            return Fail(kNtfErrorCurves);
        // This branch returns before the tests for closed curves and thickness, so a trimmed
        // surface may be cut by open curves and its thickness_ stays 0.
        if (Trim()) {
            const int low = version_ & kNtfVersionLowBits;
            // The version packs two 16-bit numbers. The mask after the shift also removes sign
            // bits that a negative version would drag in.
            const int high = (version_ >> kNtfVersionHighShift) & kNtfVersionLowBits;
            // Version 0x00000001 has low 1 and high 0 and gets 1e-6. 0x00010001 has low 1 and high
            // 1 and keeps 1e-5, as does low 2; from low 3 on it is 1e-6 whatever the high half is.
            if ((low == 1 && high != 0) || low >= kNtfFineToleranceVersion) tolerance_ = kNtfFineTolerance;
            endFlags_ = low > 1 ? 1 : 0;
            double side = 0.0;
            // The limit of 1e9 keeps the value inside the range of a 32-bit int, since converting
            // a double that does not fit is undefined. The cast drops the fraction, so 1.9 becomes
            // 1.
            if (FAILED(pf::ReadValueInput(FirstOf(4), &side)) || !std::isfinite(side) || std::fabs(side) > 1e9)
                return Fail(kNtfErrorSideCode);
            sideCode_ = static_cast<int>(side);
            return ReadTrimTarget();
        }
        if (JMCheckCurveSetsClosed(&indices_, &proxies_, feature_.Get(), version_ >= 1)) return Fail(kNtfErrorNotClosed);
        // The thickness: a finite distance above zero.
        double thickness = 0.0;
        // The finite test is needed besides the comparison: NaN <= 0.0 is false, so NaN would
        // otherwise pass as a thickness.
        if (FAILED(pf::ReadValueInput(FirstOf(3), &thickness)) || !std::isfinite(thickness) || thickness <= 0.0)
            return Fail(kNtfErrorThickness);
        thickness_ = thickness;
        double side = 0.0;
        if (FAILED(pf::ReadValueInput(FirstOf(4), &side)) || !std::isfinite(side) || std::fabs(side) > 1e9)
            return Fail(kNtfErrorSideCode);
        sideCode_ = static_cast<int>(side);
        return S_OK;
    }
    // Input 8: one sheet body, or faces of one body that touch one another.
    HRESULT ReadTrimTarget() {
        JIDREF* in = FirstOf(kNtfTrimSurfaceInput);
        if (!in || !in->object) return E_INVALIDARG;
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(pf::QueryAs(in->object, proxy.ReleaseAndGetAddressOf()))) return E_POINTER;
        std::vector<int> entities;
        if (HRESULT hr = pf::AskSelectionEntities(in->object, entities); FAILED(hr)) return hr;
        if (entities.empty()) return E_INVALIDARG;
        if (HRESULT hr = pf::AskOwningFeature(in->object, trimFeature_.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        if (HRESULT hr = pf::GetObjectDomain(in->object, trimDomain_.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        // A lone body is trimmed as a whole and picked_ stays empty. Otherwise each entity must be
        // a face, and the body is found from the faces.
        if (entities.size() == 1 && pf::IsOfClass(entities.front(), GM_CLASS_body)) {
            target_ = entities.front();
            wholeSheet_ = true;
            return S_OK;
        }
        int body = 0;
        for (int e : entities) {
            if (!pf::IsOfClass(e, GM_CLASS_face)) return E_INVALIDARG;
            const int owner = pf::GetOwningBody(e);
            // body is 0 for the first face, which sets the owner that the later faces must match.
            if (!owner || (body && owner != body)) return E_INVALIDARG;
            body = owner;
            picked_.push_back(e);
        }
        target_ = body;
        if (picked_.size() > 1 && !NtfFacesFlood(picked_)) return E_INVALIDARG;
        return S_OK;
    }
    // Whether the faces make one connected set across shared edges.
    static bool NtfFacesFlood(const std::vector<int>& faces) {
        // Grows a list from the first face while walking it, by index because push_back may move
        // the storage. With A beside B and B beside C, the list goes from A to A, B to A, B, C and
        // the sizes match. With only A and C it stops at one of two, and the answer is false. A
        // face given twice also fails, because reached holds it once.
        std::vector<int> reached{faces.front()};
        for (size_t k = 0; k < reached.size(); ++k) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(reached[k], edges)) return false;
            for (int e : edges) {
                std::vector<int> edgeFaces;
                if (pf::EdgeAskFaces(e, edgeFaces)) return false;
                for (int f : edgeFaces)
                    if (std::find(faces.begin(), faces.end(), f) != faces.end() &&
                        std::find(reached.begin(), reached.end(), f) == reached.end())
                        reached.push_back(f);
            }
        }
        return reached.size() == faces.size();
    }
    // Inputs 3, 4 and 8 are single references.
    JIDREF* FirstOf(int index) const { return Input(index); }

    HRESULT PrepareWork() override {
        std::vector<int> bodies;
        // The target of a trimmed surface was already set from input 8. The other kinds need
        // exactly one design body from the owner in input 1.
        if (Trim()) return PrepareSets();
        if (!input1Typed_ || FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kNtfDesignBodies, bodies)) ||
            bodies.size() != 1)
            return E_FAIL;
        target_ = bodies.front();
        return PrepareSets();
    }
    HRESULT PrepareSets() {
        // The set count comes first because it sizes sides_, which both branches below write to.
        sets_ = GetNumSets(&indices_);
        if (sets_ < 1) return Fail(kNtfErrorCurves);
        if (HRESULT hr = JMAllocateMemoryForSideInfo(sets_, &sides_); FAILED(hr)) return Fail(kNtfErrorKernel, hr);
        if (curvesFlag_) {
            if (FAILED(JMComputeSideInfo(&sideParents_, sets_, sides_))) return Fail(kNtfErrorSides);
        } else {
            // Faces or a plane in place of curves: the side is the value of
            // the second side parent.
            double side = 0.0;
            if (sideParents_.count < 2 || FAILED(pf::ReadValue(sideParents_.data[1], &side)) ||
                !std::isfinite(side) || std::fabs(side) > 1e9)
                return Fail(kNtfErrorSides);
            // Only the first set receives the side on this path.
            sides_[0].side = static_cast<int>(side);
        }
        if (FAILED(JMGetCurveParentDomainAndEntities(&proxies_, &parents_))) return Fail(kNtfErrorCurves);
        // The test case, when asked for, never stops the recompute.
        JMGenerateNormalToFaceTestInput(target_, &proxies_, &indices_, sides_, sideCode_, thickness_, kind_);
        return S_OK;
    }
    int PartitionEntity() const override { return target_; }

    // Tags and copies the target, imprints the curves on the copy, checks the result and then
    // calls the body builder. The copy in working_ is changed, while target_ is given to the
    // builder as the body to work against.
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
        // The tags must be on the faces, edges and vertices before this call, or the copy would
        // have nothing to lead back by. If copying fails they are taken off the part again.
        const int copied = pf::Copy(target_, &working_);
        if (copied || !working_) {
            for (int f : faces) JMDetachTagTranstively(f);
            return Fail(kNtfErrorKernel);
        }
        if (Trim()) {
            if (HRESULT hr = PrepareTrimmedFaces(table.Get(), faces); FAILED(hr)) {
                for (int f : faces) JMDetachTagTranstively(f);
                return hr;
            }
        }
        // Comes after PrepareTrimmedFaces because that step may build a new sheet from the part's
        // picked faces, which must still carry their tags then.
        for (int f : faces) JMDetachTagTranstively(f);

        // Counted before imprinting to show whether the curves split a face. If a body has 6 faces
        // and a closed loop splits one, the count becomes 7; if it is still 6, a protrusion or
        // cutout fails with 2861. A trimmed surface may go on with an unchanged count.
        const int before = pf::BodyFaceCount(working_);
        bool nothing = false;
        // A failure with nothing set is reported as missing the part, except for a trimmed
        // surface, which gets the general kernel code.
        if (FAILED(NtfGenerateImprintInfo(feature_.Get(), working_, tolerance_, &plane_, parents_, &indices_,
                                          &imprints_, &endFlags_, &nothing)))
            return Fail(nothing && !Trim() ? kNtfErrorMissesPart : kNtfErrorKernel);
        const int after = pf::BodyFaceCount(working_);
        if (before < 0 || after < 0) return Fail(kNtfErrorKernel);
        if (after == before && !Trim()) return Fail(kNtfErrorMissesPart);
        for (int s = 0; s < sets_; ++s) {
            TAG_LIST edges(imprints_[s].edgeCount, imprints_[s].edges);
            // Checked set by set, so overlaps between curves of different sets are not looked for
            // here.
            if (JMDoCurvesOverlap(&edges)) return Fail(kNtfErrorBranching);
        }
        int error = 0;
        // target_ and working_ go by address, so the values after the call count: resultBody_
        // takes target_ below, and Cleanup deletes whatever working_ then names.
        const HRESULT hr = JMGenerateBrepForNormalToFaceFeature(
            &target_, sets_, sides_, imprints_, input1Typed_.Get(), feature_.Get(), thickness_, sideCode_, kind_,
            &error, mark_.Slot(), &working_, &otherFaces_, planeId_, curvesFlag_ ? 1 : 0);
        if (FAILED(hr)) {
            // The builder's own code is preferred; a failure that gives none is posted as 51.
            featureError_ = error ? error : kNtfErrorKernel;
            return E_FAIL;
        }
        resultBody_ = target_;
        return S_OK;
    }
    // The trimmed faces get tokens; with only some faces picked, the other
    // faces are set aside and a sheet of the picked ones is worked on.
    HRESULT PrepareTrimmedFaces(IUnknown* table, const std::vector<int>& faces) {
        // For a whole sheet the faces of the copy are named. For picked faces the names go on the
        // part's own faces, because the sheet is built from those afterwards.
        TAG_LIST trimmed;
        if (wholeSheet_) {
            std::vector<int> copyFaces;
            if (pf::BodyAskFaces(working_, copyFaces)) return Fail(kNtfErrorKernel);
            for (int f : copyFaces) trimmed.Add(f);
        } else {
            // The faces that were not picked are collected for the body builder, which receives
            // otherFaces_ along with the trimmed sheet.
            for (int f : faces)
                if (std::find(picked_.begin(), picked_.end(), f) == picked_.end()) otherFaces_.Add(f);
            for (int f : picked_) trimmed.Add(f);
        }
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, trimFeature_.Get(), trimDomain_.Get(), &trimmed)))
            return Fail(kFeatureErrorNaming);
        if (!wholeSheet_) {
            // The copy of the full body is of no use when only some faces are trimmed. working_ is
            // set to 0 before the sheet is made, so a failure there leaves no deleted tag for
            // Cleanup.
            pf::DeleteIfAlive(working_);
            working_ = 0;
            std::vector<int> sheets;
            if (pf::FaceMakeSheetBodies("NormalToFaceTrim_makesheetbodies_1", picked_, sheets) || sheets.empty())
                return Fail(kNtfErrorKernel);
            working_ = sheets.front();
            // Only the first sheet is worked on; further ones are deleted so that they do not stay
            // behind.
            for (size_t i = 1; i < sheets.size(); ++i) pf::DeleteIfAlive(sheets[i]);
        }
        return S_OK;
    }
    void Cleanup(HRESULT status) override {
        // A failure never posts the trimmed surface's starting code.
        if (FAILED(status) && featureError_ == kNtfTrimStartError) featureError_ = kNtfErrorKernel;
        // Applies after success as well as failure, to whatever body working_ still names.
        // Clearing it afterwards keeps a second call from deleting again.
        if (working_) pf::DeleteIfAlive(working_);
        working_ = 0;
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        // Reads target_ after the builder had the chance to change it, so the record names the
        // final body.
        records[0].resultEntity = target_;
        records[0].resultKind = kResultKindUnset;
    }

    const int kind_;
    // Filled by JMExtractInputCurvesFromAssocArgs and released in the destructor.
    IUnknown** curves_ = nullptr;
    NtfProxyArray proxies_;
    NtfProxyArray sideParents_;
    // Says which proxies belong to which curve set; the set count and the closed test are both
    // taken from it.
    NtfIndexArray indices_;
    int sets_ = 0;
    SideInfo* sides_ = nullptr;
    ImprintInfo* imprints_ = nullptr;
    CurveParent* parents_ = nullptr;
    double thickness_ = 0.0;
    double tolerance_ = kNtfTolerance;
    int endFlags_ = 0;
    // True while the input is curves. It decides whether failed curves are removed, how the side
    // is read and what the builder is told.
    bool curvesFlag_ = true;
    // A reference plane cutting a trimmed surface, and its naming id.
    NtfPlaneRecord plane_;
    // Stays 0 unless a reference plane does the cutting.
    int planeId_ = 0;
    int sideCode_ = 0;
    // The trimmed surface: its proxy's feature and domain, the picked faces
    // (none when the whole sheet is trimmed) and the faces set aside.
    ComPtr<IUnknown> trimFeature_, trimDomain_;
    bool wholeSheet_ = false;
    // Faces of the part itself, not of the copy.
    std::vector<int> picked_;
    TAG_LIST otherFaces_;
    // The part's design body, or for a trimmed surface the sheet or the body that owns the picked
    // faces.
    int target_ = 0;
    // The tagged copy, or the sheet made from picked faces; 0 when there is nothing to delete.
    int working_ = 0;
    pf::PartitionMark mark_;
};

}  // namespace

extern "C" HRESULT JMNormalToFaceRegenerateFunction(int kind, int count, AssocArg* inputs, IUnknown* context,
                                                    IJAssocOutput* output, IUnknown** propertyCopy,
                                                    void* passThrough) {
    // The feature lives on the stack, so its destructor releases the arrays after Run has produced
    // the return value.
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

// Shares the input layout of the other two but also reads input 8 for the surface, and does not
// read the thickness in input 3.
extern "C" HRESULT QXTrimSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough) {
    return JMNormalToFaceRegenerateFunction(kNormalToFaceTrimSurface, count, inputs, context, output, propertyCopy,
                                            passThrough);
}
