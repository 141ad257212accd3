// The multi-section sweep: inputs and codes, the path and section wires, the
// tool swept along its path (one path, one section), skinned through the
// sections along the paths (several, before version 23) or handed to the
// kernel multi-sweep (several, from version 23), the boolean with the part
// body (with the faces and edges the tool shares with it declared) and the
// one posting.
#include "sweep/MultiSectionSweep.h"

#include <gmkernel/gm_sweep.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "extrude/ExtrudeEntries.h"
#include "frame/ComServer.h"
#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/PickedEdgeTokens.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/FacesInsideLoop.h"
#include "loft/IntersectionCurveSection.h"
#include "loft/LoftEdgeOps.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftOptions.h"
#include "loft/LoftQueries.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftWires.h"
#include "loft/MultiSweep.h"
#include "sweep/MultiSweepHelpers.h"
#include "sweep/MultiSweepTokens.h"
#include "sweep/SweepAlongWire.h"
#include "sweep/SweepStart.h"

namespace sweep {

int MultiSweepStatusError(int status) {
    switch (status) {
    case GM_sweep_status_bad_profile:
        return kMsErrorBadProfile;
    case GM_sweep_status_bad_path:
        return kMsErrorBadPath;
    case GM_sweep_status_bad_law:
        return kMsErrorBadLaw;
    case GM_sweep_status_self_intersect:
        return kMsErrorSelfIntersect;
    case GM_sweep_status_not_closed:
        return kMsErrorNotClosed;
    case GM_sweep_status_build_failed:
        return kMsErrorBuildFailed;
    case GM_sweep_status_bad_options:
        return kMsErrorBadOptions;
    default:
        return 0;
    }
}

int MultiSweepScaleToken(int code) {
    return code == kScaleOption1 ? GM_SWEEP2_scale_token_alternative : GM_SWEEP2_scale_token;
}

int MultiSweepTwistToken(int code) {
    switch (code) {
    case kTwistOption1:
        return GM_sweep_twist_token_general;
    case kTwistOption2:
        return GM_sweep_twist_token_unisurf;
    default:
        return GM_sweep_twist_token;
    }
}

}  // namespace sweep

namespace {

using namespace sweep;
using tb::frame::RecomputeFrame;
using tb::frame::RecomputeOptions;

constexpr char kFunction[] = "JMMultiSweepProtrusionOrCutoutFunction";
constexpr int kMultiSweepInputs = 19;
constexpr unsigned kKernelMultiSweepVersion = 23;
constexpr int kMaxPaths = 3;
constexpr int kKindProfile = 48, kKindEdgeSet = 49;
constexpr int kTypeProtrusion = 21, kTypeCutout = 22, kTypeSweptSurface = 43, kTypeLoftBasedSurface = 109;
constexpr unsigned kMergeOptionBefore = 8;
constexpr int kTargetBodies = 4;  // body-list kind of the target owner
constexpr int kCapKindNamed = 3;  // cap faces named as the feature's caps
constexpr int kNamingSweep = 0;   // the sweep's naming of a secondary solid
constexpr int kSkinNodeStartCap = 1, kSkinNodeEndCap = 2;
constexpr double kCapPlaneTolerance = 1e-6;

struct MultiSweepArguments {
    JIDREF* feature = nullptr;
    JIDREF* targetOwner = nullptr;
    int pathCount = 0;
    JIDREF* paths = nullptr;
    int sectionCount = 0;
    JIDREF* sections = nullptr;
    int mapCount = 0;
    JIDREF* maps = nullptr;
    JIDREF* scaleOption = nullptr;   // input 5
    JIDREF* twistOption = nullptr;   // input 6
    JIDREF* orientation = nullptr;   // input 7
    JIDREF* startCode = nullptr;     // input 10
    JIDREF* endScale = nullptr;      // input 11
    JIDREF* endCode = nullptr;       // input 13
    JIDREF* endTwist = nullptr;      // input 14
    JIDREF* directionLine = nullptr; // input 17
    int booleanFunction = GM_boolean_unite;
    int capFlag = 1;
    IUnknown* output = nullptr;
};

// A path or section input: its kind and what it gives.
struct SweepInput {
    int kind = 0;
    IUnknown* object = nullptr;
    std::vector<int> edges;
    ComPtr<IUnknown> owner, ownerDomain;  // picked edges: their feature and its domain
    IntersectionCurveData curve;          // an edge section drawn as an intersection curve: its operands
};

// The value of an input truncated toward zero; false when it cannot be read.
bool CodeOf(JIDREF* ref, int* code) { return ref && ref->object && SUCCEEDED(pf::ReadCode(ref->object, code)); }

bool ValidOrientation(int code, unsigned version) {
    if (code == kOrientationParallel || code == kOrientationNormal) return true;
    return version >= kKernelMultiSweepVersion && (code == kOrientationSingleEdges || code == kOrientationDiscrete);
}

// The types whose section is checked against its profile, from a version.
struct ProfileCheckGate {
    int type;
    unsigned fromVersion;
};
constexpr ProfileCheckGate kProfileCheck[] = {{kTypeSweptSurface, 11}, {kTypeLoftBasedSurface, 1}};

bool ChecksSectionAgainstProfile(int type, unsigned version) {
    for (const ProfileCheckGate& g : kProfileCheck)
        if (g.type == type) return version >= g.fromVersion;
    return false;
}

RecomputeOptions MultiSweepOptions() {
    RecomputeOptions o;
    o.function = kFunction;
    o.input0QueryError = kMsErrorFeature;
    o.needFeatureType = true;
    o.inputsAfterContext = true;
    o.resultKind = 0;
    o.recordNamingId = false;
    return o;
}

class MultiSweepRecompute final : public RecomputeFrame {
public:
    explicit MultiSweepRecompute(const MultiSweepArguments& a)
        : RecomputeFrame(options_, a.feature, a.targetOwner, a.output), args_(a) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override;

private:
    HRESULT Fail(int featureError, HRESULT hr = E_FAIL) {
        featureError_ = featureError;
        return hr;
    }
    HRESULT Classify(int count, JIDREF* refs, bool sections, std::vector<SweepInput>& out);
    HRESULT MakePathWire(int* wire);
    HRESULT MakeSectionWire(int* wire);
    HRESULT FirstChainWire(TAG_LIST& edges, int* wire);
    HRESULT Combine(int tool);
    HRESULT KernelFail(int status, int featureError = 0) {
        kernelStatus_ = status;
        if (featureError) featureError_ = featureError;
        return E_FAIL;
    }
    // The skinning route (several paths or sections before version 23).
    HRESULT SkinRoute();
    HRESULT ReadVertexMaps();
    HRESULT SetSkinSections();
    HRESULT IntersectionCurveSection(SweepInput& in, TAG_LIST* edges, int* body);
    HRESULT MatchSkinSections();
    HRESULT SkinTool();
    HRESULT FirstSectionPlane(SweepProfilePlane* plane);
    HRESULT PathRecords(const SweepProfilePlane& plane, const tagGVector& firstTangent, const tagGUnitVector& pathNormal,
                        bool parallel, int sectionRecords, std::vector<QX_PROFILE_CVS>* records);
    HRESULT NameSkinTool();
    int ClosedPathPlane(int path, tagGUnitVector* normal, tagGPosition* point);
    HRESULT ResolveEdgeOwners();
    HRESULT AttributeEdgeInputs();
    HRESULT NameResult() override {
        if (watch_) watch_->LogTimes();
        return RecomputeFrame::NameResult();
    }

    static inline const RecomputeOptions options_ = MultiSweepOptions();
    const MultiSweepArguments args_;
    unsigned version() const { return static_cast<unsigned>(version_); }

    std::optional<tb::frame::SoftwareOptionGuard> option4204_;
    std::optional<pf::ToolBooleanStopWatch> watch_;
    ComPtr<IUnknown> monikerTable_;
    tb::frame::PickedEdgeTokens tokens_;
    std::string name_;
    std::vector<SweepInput> paths_, sections_;
    int alignment_ = GM_sweep_align_normal;
    int target_ = 0;
    int tool_ = 0;
    int pathWire_ = 0;
    int sectionWire_ = 0;

    // skinning route
    std::vector<std::vector<tagGPosition>> mapPoints_;
    std::vector<int> pathWires_, sectionWires_, pointBodies_;
    std::vector<std::vector<int>> pathEdges_;
    std::vector<int*> sectionFins_;  // kernel arrays of the section records
    JMLoftCrossSections set_;
    QX_SKIN_OUT skin_{};
    tagJMFaceToEdgeMap* faceMap_ = nullptr;
    tagJMFaceToEdgeMap* tokenMap_ = nullptr;  // its edges resolved to the part edges they copy
    TAG_LIST startCaps_, endCaps_;
    TAG_LIST tokenEntities_, tokenFaces_;     // tool faces recording a part entity
};

HRESULT MultiSweepRecompute::CheckInputs() {
    watch_.emplace(feature_.Get());
    int orientation = 0;
    if (!CodeOf(args_.orientation, &orientation) || !ValidOrientation(orientation, version()))
        return Fail(kMsErrorStartCondition);
    if (args_.pathCount > kMaxPaths) return Fail(kMsErrorPathCount);
    if (!args_.paths || !args_.sections || args_.pathCount <= 0 || args_.sectionCount <= 0)
        return Fail(kMsErrorInput);
    if (FAILED(pf::FeatureName(feature_.Get(), &name_))) name_.clear();
    const bool setOption = (featureType_ == kTypeProtrusion || featureType_ == kTypeCutout) &&
                           version() < kMergeOptionBefore && IsMergePlanarFacesOptionOff(feature_.Get());
    option4204_.emplace(setOption);

    if (FAILED(Classify(args_.pathCount, args_.paths, false, paths_)) ||
        FAILED(Classify(args_.sectionCount, args_.sections, true, sections_)))
        return Fail(kMsErrorInput);
    int code = 0;
    if (!CodeOf(args_.startCode, &code) || (code != kConditionCode44 && code != kConditionCode47))
        return Fail(kMsErrorStartCondition);
    if (!CodeOf(args_.endCode, &code) || (code != kConditionCode44 && code != kConditionCode47))
        return Fail(kMsErrorEndCondition);

    if (orientation == kOrientationNormal) alignment_ = GM_sweep_align_normal;
    else if (orientation == kOrientationParallel) alignment_ = GM_sweep_align_parallel;
    else if (paths_.size() == 1 && sections_.size() == 1) return Fail(kMsErrorOrientation);
    return S_OK;
}

// Profiles are kind 48, picked edges kind 49. A profile section must give
// its plane; an edge section must make a valid closed section.
HRESULT MultiSweepRecompute::Classify(int count, JIDREF* refs, bool sections, std::vector<SweepInput>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        SweepInput in;
        in.object = refs[i].object;
        if (!in.object) return E_POINTER;
        IJProfile* profile = nullptr;
        if (SUCCEEDED(pf::QueryAs(in.object, &profile))) {
            profile->Release();
            in.kind = kKindProfile;
            if (sections) {
                HostPlaneRecord plane{};
                if (HRESULT hr = pf::ReadProfilePlane(in.object, &plane); FAILED(hr))
                    return TB_REPORT(hr, "the section's plane could not be read", kFunction);
            }
        } else if (SUCCEEDED(pf::AskSelectionEntities(in.object, in.edges)) && !in.edges.empty()) {
            in.kind = kKindEdgeSet;
            if (sections && JMIsEdgeProxyValidCrossSection(1, in.object) != S_OK) return E_FAIL;
            std::vector<ComPtr<IUnknown>> parents;
            if (sections && pf::QueryCrossSection(in.object, parents) == S_OK) {
                TAG_LIST edges;
                for (int e : in.edges) edges.Add(e);
                if (FAILED(loft::JMExtractIntersectionCurveData(in.object, &edges, &in.curve))) return E_FAIL;
            }
        } else {
            return E_FAIL;
        }
        out.push_back(std::move(in));
    }
    return S_OK;
}

// The target: the first body of the owner (kind 4); none for a swept
// surface. An empty list is no target for a protrusion and a failure for a
// cutout, which has nothing to cut.
HRESULT MultiSweepRecompute::PrepareWork() {
    if (input1Typed_ && featureType_ != kTypeSweptSurface) {
        std::vector<int> bodies;
        // A body of another part, or bodies that cannot be listed: no target.
        if (HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), kTargetBodies, bodies); FAILED(hr)) {
            if (hr != pf::kForeignInput) TB_REPORT(hr, "the target bodies could not be listed", kFunction);
            return Fail(kFeatureErrorInput1);
        }
        if (!bodies.empty()) target_ = bodies.front();
        if (!target_ && args_.booleanFunction == GM_boolean_subtract) {
            TB_REPORT(E_FAIL, "a cutout needs a target body", kFunction);
            return Fail(kFeatureErrorInput1);
        }
    } else if (args_.booleanFunction == GM_boolean_subtract && featureType_ != kTypeSweptSurface) {
        TB_REPORT(E_FAIL, "a cutout needs a target body", kFunction);
        return Fail(kFeatureErrorInput1);
    }
    if (target_ && featureType_ != kTypeSweptSurface)
        DeclareEffect(args_.booleanFunction == GM_boolean_subtract ? tb::frame::ResultEffect::RemovesMaterial
                                                                   : tb::frame::ResultEffect::AddsMaterial);
    if (target_ && featureType_ == kTypeCutout) NoteFaceCountBefore(target_);
    return ResolveEdgeOwners();
}

// Picked edges are named through the sweep's moniker table in the name of
// the feature that owns them: the table (when the feature has a domain
// object), and each edge input's owning feature and its domain.
HRESULT MultiSweepRecompute::ResolveEdgeOwners() {
    bool anyEdges = false;
    for (std::vector<SweepInput>* inputs : {&paths_, &sections_})
        for (SweepInput& in : *inputs) {
            if (in.kind != kKindEdgeSet) continue;
            anyEdges = true;
            if (FAILED(pf::ProxyOwningFeature(in.object, in.owner.ReleaseAndGetAddressOf())) ||
                FAILED(pf::GetFeatureDomain(in.owner.Get(), in.ownerDomain.ReleaseAndGetAddressOf())))
                return Fail(kMsErrorInput);
        }
    if (anyEdges) pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), monikerTable_.ReleaseAndGetAddressOf());
    return S_OK;
}

// Edge paths and edge sections carry token attributes while the wires are
// made from them; all of them lose them again when the recompute ends.
HRESULT MultiSweepRecompute::AttributeEdgeInputs() {
    for (std::vector<SweepInput>* inputs : {&paths_, &sections_})
        for (const SweepInput& in : *inputs)
            if (in.kind == kKindEdgeSet &&
                FAILED(tokens_.Attribute(monikerTable_.Get(), in.owner.Get(), in.ownerDomain.Get(), in.edges)))
                return Fail(kMsErrorInput);
    return S_OK;
}

// The path as a wire: a profile's named wire, or the picked edges' named
// wire for the versions and types that make one from them.
HRESULT MultiSweepRecompute::MakePathWire(int* wire) {
    const SweepInput& in = paths_.front();
    if (in.kind == kKindProfile) {
        if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), in.object, feature_.Get(), wire)) || !*wire)
            return Fail(kMsErrorWire);
        return S_OK;
    }
    const bool ownType =
        featureType_ == kTypeProtrusion || featureType_ == kTypeCutout || featureType_ == kTypeSweptSurface;
    TAG_LIST edges;
    for (int e : in.edges) edges.Add(e);
    if (version() < 9 || !ownType) return FirstChainWire(edges, wire);
    const bool fill = version() >= 11 && featureType_ == kTypeSweptSurface;
    if (FAILED(QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, wire, false, false, true, nullptr, nullptr,
                                   false, fill)) ||
        !*wire)
        return Fail(kMsErrorWire);
    return S_OK;
}

// The older form of an edge input: the first connected chain of the edges
// as a named wire.
HRESULT MultiSweepRecompute::FirstChainWire(TAG_LIST& edges, int* wire) {
    TAG_LIST chain;
    pf::ExtractEdgeChain(&edges, &chain, 1, McGetDistanceTolerance());
    if (chain.Count() == 0 || FAILED(ImprintCurvesAndName(&chain, domain_.Get(), featureId_, wire)) || !*wire)
        return Fail(kMsErrorWire);
    return S_OK;
}

// The section as a wire: a profile's attributed wire, or the picked edges'.
HRESULT MultiSweepRecompute::MakeSectionWire(int* wire) {
    const SweepInput& in = sections_.front();
    if (in.kind == kKindProfile) {
        if (FAILED(loft::JMCreateAttributedWireCSFromProfile(in.object, feature_.Get(), wire, false, true)) || !*wire)
            return Fail(kMsErrorWire);
        return S_OK;
    }
    const bool edgeRoute = (version() >= 4 && (featureType_ == kTypeProtrusion || featureType_ == kTypeCutout)) ||
                           (version() >= 5 && featureType_ == kTypeSweptSurface);
    TAG_LIST edges;
    for (int e : in.edges) edges.Add(e);
    if (!edgeRoute) return FirstChainWire(edges, wire);
    if (FAILED(QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, wire, false, false, true, nullptr, nullptr,
                                   false, false)) ||
        !*wire)
        return Fail(kMsErrorWire);
    return S_OK;
}

HRESULT MultiSweepRecompute::Work() {
    watch_->StartTool();
    if (HRESULT hr = AttributeEdgeInputs(); FAILED(hr)) return hr;
    if (paths_.size() != 1 || sections_.size() != 1) return SkinRoute();
    if (HRESULT hr = MakePathWire(&pathWire_); FAILED(hr)) return hr;
    if (HRESULT hr = MakeSectionWire(&sectionWire_); FAILED(hr)) return hr;

    // The section's plane, when the section is planar.
    SweepProfilePlane plane{};
    bool planar = true;
    {
        JMLoftCrossSection section;
        if (FAILED(section.SetCrossSection(sectionWire_, 1, version(), static_cast<unsigned>(featureType_)))) {
            kernelStatus_ = kFeatureErrorGeneric;
            return TB_REPORT(E_FAIL, "the section could not be set up", kFunction);
        }
        const bool ownType =
            featureType_ == kTypeProtrusion || featureType_ == kTypeCutout || featureType_ == kTypeSweptSurface;
        if (version() >= 11 && ownType) {
            std::vector<int> wireEdges;
            if (int err = pf::BodyAskEdges(sectionWire_, wireEdges)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            TAG_LIST edges;
            for (int e : wireEdges) edges.Add(e);
            const HRESULT nonPlanar = JMIsEdgeListNonPlanar(&edges);
            if (FAILED(nonPlanar)) {
                kernelStatus_ = kFeatureErrorGeneric;
                return TB_REPORT(E_FAIL, "the section's planarity could not be found", kFunction);
            }
            planar = nonPlanar == S_OK;
        }
        if (planar) {
            tagGUnitVector normal{};
            tagGPosition origin{};
            if (!section.ComputePlaneNormal(&normal, nullptr) || !section.ComputePlanePoint(&origin)) {
                kernelStatus_ = kFeatureErrorGeneric;
                return TB_REPORT(E_FAIL, "the section's plane could not be found", kFunction);
            }
            plane.origin = origin;
            plane.normal = normal;
        }
        section.Clear();
    }
    // A solid's closed planar section becomes its face: the kernel sweeps a
    // wire into a sheet and a face into a solid. A swept surface asked for
    // end caps is capped the same way.
    if (planar && (featureType_ != kTypeSweptSurface || args_.capFlag)) {
        bool open = true;
        int a = 0, b = 0;
        if (pf::WireIsOpen(sectionWire_, &open, &a, &b) == GM_ERR_OK && !open)
            if (int err = pf::BodyFillPlanarWire(sectionWire_)) {
                kernelStatus_ = err;
                return Fail(kMsErrorWire);
            }
    }
    if (ChecksSectionAgainstProfile(featureType_, version())) {
        // The section wire must start where its profile (or edge chain) does.
        const SweepInput& in = sections_.front();
        TAG_LIST chain;
        for (int e : in.edges) chain.Add(e);
        int error = 0;
        if (FAILED(JMCheckSectionWireAgainstProfile(featureType_, in.kind == kKindProfile ? in.object : nullptr,
                                                    in.kind == kKindProfile ? nullptr : &chain, sectionWire_, nullptr,
                                                    &error, false)))
            return Fail(error);
    }

    // Options: direction line, scale and twist, the option tokens.
    tagGUnitVector direction{0, 0, 0};
    if (args_.directionLine && args_.directionLine->object) {
        tagGPosition point{};
        bool noLine = false;
        if (HRESULT hr = pf::ReadLine(args_.directionLine->object, &point, &direction, &noLine); FAILED(hr))
            return TB_REPORT(hr, "the direction line could not be read", kFunction);
    }
    double endScale = 0.0, endTwist = 0.0;
    if (tb::frame::SweepWithScaleAndTwist()) {
        if (args_.endScale && args_.endScale->object) pf::ReadValue(args_.endScale->object, &endScale);
        if (args_.endTwist && args_.endTwist->object) pf::ReadValue(args_.endTwist->object, &endTwist);
    }
    int code = 0;
    const int token4 = MultiSweepScaleToken(CodeOf(args_.scaleOption, &code) ? code : 0);
    const int token3 = MultiSweepTwistToken(CodeOf(args_.twistOption, &code) ? code : 0);

    int profile = sectionWire_;
    const int status = JMSweepAlongWire(domain_.Get(), featureId_, target_, &profile, planar ? &plane : nullptr,
                                        pathWire_, 0, sectionWire_, feature_.Get(), 1, alignment_, &tool_, nullptr,
                                        version(), featureType_, 0, 0, args_.capFlag, &direction, &endScale,
                                        &endTwist, &token3, &token4);
    sectionWire_ = profile;  // a refitted profile replaced the wire
    if (status) {
        TB_KERNEL_REPORT(status, "the tool could not be swept along the path", kFunction);
        kernelStatus_ = status;
        if (int e = MultiSweepStatusError(status)) featureError_ = e;
        return E_FAIL;
    }
    if (version() >= 10 && featureType_ == kTypeSweptSurface)
        if (int err = pf::TopolDeleteRedundant(tool_)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    watch_->StopTool();
    if (!target_) {
        resultBody_ = tool_;
        return S_OK;
    }
    return Combine(tool_);
}

// ---- skinning route ----

// The points of the vertex maps: one position per section in every map.
HRESULT MultiSweepRecompute::ReadVertexMaps() {
    for (int m = 0; m < args_.mapCount; ++m) {
        IUnknown* object = args_.maps ? args_.maps[m].object : nullptr;
        if (!object) return Fail(kMsErrorVertexMap);
        std::vector<IUnknown*> points;
        if (HRESULT hr = pf::AskLoftMapPoints(object, points); FAILED(hr)) {
            TB_REPORT(hr, "the vertex map's points could not be read", kFunction);
            return Fail(kMsErrorVertexMap);
        }
        std::vector<tagGPosition> positions;
        bool resolved = points.size() >= sections_.size();
        for (IUnknown* point : points) {
            tagGPosition p{};
            double tolerance = 1e-8;
            if (!point || FAILED(JMGetPointFromProxy(point, &p, &tolerance))) resolved = false;
            positions.push_back(p);
            if (point) point->Release();
        }
        if (!resolved) return Fail(kMsErrorVertexMap);
        mapPoints_.push_back(std::move(positions));
    }
    return S_OK;
}

// Every section set up in the set: a profile's attributed wire, or the
// picked edges (a loop on faces gives the faces it encloses).
HRESULT MultiSweepRecompute::SetSkinSections() {
    constexpr unsigned long kAnyVersion = static_cast<unsigned long>(-1);
    if (!set_.Init(static_cast<long>(sections_.size()))) return Fail(kMsErrorMemory, E_OUTOFMEMORY);
    if (!set_.SetSpineFromPath(pathWires_.front())) TB_REPORT(S_FALSE, "the path gives no spine", kFunction);
    for (size_t i = 0; i < sections_.size(); ++i) {
        const SweepInput& in = sections_[i];
        JMLoftCrossSection* section = set_[static_cast<long>(i)];
        if (in.kind == kKindProfile) {
            int wire = 0;
            if (FAILED(loft::JMCreateAttributedWireCSFromProfile(in.object, feature_.Get(), &wire, false, true)) ||
                !wire)
                return Fail(kMsErrorWire);
            sectionWires_.push_back(wire);
            if (FAILED(section->SetCrossSection(wire, 1, kAnyVersion, kAnyVersion))) return Fail(kMsErrorWire);
            HostPlaneRecord plane{};
            if (SUCCEEDED(pf::ReadProfilePlane(in.object, &plane))) section->SetPlaneData(plane);
            continue;
        }
        TAG_LIST edges;
        for (int e : in.edges) edges.Add(e);
        int curveBody = 0;
        if (HRESULT hr = IntersectionCurveSection(sections_[i], &edges, &curveBody); FAILED(hr)) return hr;
        const HRESULT hr = section->SetCrossSection(&edges, kAnyVersion, kAnyVersion, 1);
        // The section's wire keeps the copied tokens: its edges name the
        // faces skinned from them (a curve's boundary edges have no other
        // name). The edges themselves lose theirs; the section holds
        // copies of what it needs of the curve's body.
        for (int k = 0; k < edges.Count(); ++k) JMDeleteEdgeTokenAttributes(edges[k]);
        pf::DeleteIfAlive(curveBody);
        if (FAILED(hr)) {
            TB_REPORT(hr, "the section could not be set from its edges", kFunction);
            if (hr == loft::kSideEnclosesNothing) return Fail(kMsErrorCurveSectionNoFaces);
            if (hr == loft::kLoopDoesNotSeparate) return Fail(kMsErrorSectionEdgesUnsplit);
            if (hr == loft::kBothSidesEqual) return Fail(kMsErrorCurveSectionSides);
            return Fail(kMsErrorSectionEdges);
        }
    }
    if (ChecksSectionAgainstProfile(featureType_, version()))
        for (size_t i = 0; i < sections_.size(); ++i) {
            JMLoftCrossSection* section = set_[static_cast<long>(i)];
            TAG_LIST edges;
            section->GetEdges(&edges);
            const bool profile = sections_[i].kind == kKindProfile;
            int error = 0;
            if (FAILED(JMCheckSectionWireAgainstProfile(featureType_, profile ? sections_[i].object : nullptr, &edges,
                                                        section->GetWorkingBody(), nullptr, &error, false)))
                return Fail(error);
        }
    return S_OK;
}

// Picked section edges that lie on no face, or enclose none on the faces
// they lie on, are an intersection curve: the section is made from the
// curve's operands, and its boundary edges replace the picked ones. The
// body made comes back for the caller to delete once the section is set.
HRESULT MultiSweepRecompute::IntersectionCurveSection(SweepInput& in, TAG_LIST* edges, int* body) {
    *body = 0;
    const bool onFaces = JMAreEdgesOnFaces(edges) != 0;
    HRESULT enclosed = S_OK;
    if (onFaces) {
        TAG_LIST faces, loop(*edges);
        bool singleClosedEdge = false;
        enclosed = loft::JMGetFacesInsideEdgeList(&loop, &faces, &singleClosedEdge, static_cast<int>(version()),
                                            featureType_, false);
    }
    if (onFaces && enclosed != loft::kSideEnclosesNothing) return S_OK;
    TAG_LIST boundary;
    const HRESULT hr = loft::JMCreateBodyWithFacesFromIntersectionCurve(
        &in.curve, edges, version() != 0, body, &boundary, enclosed == loft::kSideEnclosesNothing, version(),
        featureType_, true, true);
    if (FAILED(hr)) {
        pf::DeleteIfAlive(*body);
        *body = 0;
        TB_REPORT(hr, "the section of an intersection curve could not be made", kFunction);
        if (hr == loft::kIntersectionOperandFailed) return Fail(kMsErrorCurveSectionNoLoop);
        if (hr == loft::kSideEnclosesNothing) return Fail(kMsErrorCurveSectionNoFaces);
        if (hr == loft::kBothSidesEqual) return Fail(kMsErrorCurveSectionSides);
        return Fail(kMsErrorCurveSection);
    }
    for (int k = 0; k < edges->Count(); ++k) JMDeleteEdgeTokenAttributes((*edges)[k]);
    *edges = boundary;
    return S_OK;
}

// The sections turned to face along the path, the vertex maps placed on
// them (the sections' start vertices when there are none), the wires
// matched between the maps and the maps completed.
HRESULT MultiSweepRecompute::MatchSkinSections() {
    const long n = set_.GetCount();
    if (n > 1 && !set_.AlignDirections(false)) {
        TB_REPORT(E_FAIL, "the section directions could not be aligned", kFunction);
        return Fail(kMsErrorAlignment);
    }
    std::vector<std::vector<TAG_LIST>> lists(mapPoints_.size());
    std::vector<TAG_LIST*> mapLists;
    for (size_t m = 0; m < mapPoints_.size(); ++m) {
        lists[m].resize(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            int point = 0, body = 0;
            if (int err = pf::PointCreate(mapPoints_[m][static_cast<size_t>(i)], &point))
                return KernelFail(err, kMsErrorVertexMap);
            if (int err = pf::PointMakeMinimumBody(point, &body)) return KernelFail(err, kMsErrorVertexMap);
            pointBodies_.push_back(body);
            std::vector<int> vertices;
            if (pf::BodyAskVertices(body, vertices) || vertices.size() != 1) return Fail(kMsErrorVertexMap);
            lists[m][static_cast<size_t>(i)].Add(vertices.front());
        }
        mapLists.push_back(lists[m].data());
    }
    if (!mapLists.empty() && FAILED(set_.LoadVertexMaps(static_cast<int>(mapLists.size()), mapLists.data()))) {
        TB_REPORT(E_FAIL, "the vertex maps could not be loaded", kFunction);
        return Fail(kMsErrorMatching);
    }
    if (set_.vertexMaps.empty()) {
        LoftVertexMap starts(static_cast<size_t>(set_.MapSlots()), 0);
        for (long i = 0; i < n; ++i) starts[static_cast<size_t>(i)] = set_[i]->GetWorkingOrigin();
        if (set_.closed) starts[static_cast<size_t>(n)] = starts[0];
        set_.vertexMaps.push_back(std::move(starts));
    }
    if (FAILED(set_.MatchSectionWires(version() != 0)) || !set_.CompleteVertexMaps()) {
        TB_REPORT(E_FAIL, "the section wires could not be matched", kFunction);
        return Fail(kMsErrorMatching);
    }
    return S_OK;
}

// The first section's plane: a profile's plane normal, else the section's
// computed normal, with the section's plane point.
HRESULT MultiSweepRecompute::FirstSectionPlane(SweepProfilePlane* plane) {
    JMLoftCrossSection* first = set_[0];
    tagGPosition point{};
    if (!first->ComputePlanePoint(&point)) return KernelFail(kFeatureErrorGeneric);
    tagGUnitVector normal{};
    first->GetPlaneNormal(&normal);
    if (sections_.front().kind == kKindProfile) {
        HostPlaneRecord record{};
        if (HRESULT hr = pf::ReadProfilePlane(sections_.front().object, &record); FAILED(hr))
            return TB_REPORT(hr, "the section's plane could not be read", kFunction);
        normal = tagGUnitVector{record.normal[0], record.normal[1], record.normal[2]};
        // the section faces the way the set turned it
        tagGUnitVector turned{};
        first->GetPlaneNormal(&turned);
        if (McDotProduct(McUnitVectorToVector(normal), McUnitVectorToVector(turned)) < 0)
            normal = tagGUnitVector{-normal.x, -normal.y, -normal.z};
    }
    plane->origin = point;
    plane->normal = normal;
    return S_OK;
}

// The plane of a closed path: the normal and point of a one-section set on
// a copy of it. 1 on success.
int MultiSweepRecompute::ClosedPathPlane(int path, tagGUnitVector* normal, tagGPosition* point) {
    JMLoftCrossSections one;
    if (!one.Init(1)) return 0;
    const bool ok = SUCCEEDED(one[0]->SetCrossSection(path, 1, version(), static_cast<unsigned long>(featureType_))) &&
                    one[0]->ComputePlaneNormal(normal, nullptr) && one[0]->ComputePlanePoint(point);
    one.Reset();
    return ok ? 1 : 0;
}

// One record per path: its edges in chain order from the section and the
// sense in which it runs with the first section.
HRESULT MultiSweepRecompute::PathRecords(const SweepProfilePlane& plane, const tagGVector& firstTangent,
                                         const tagGUnitVector& pathNormal, bool parallel, int sectionRecords,
                                         std::vector<QX_PROFILE_CVS>* records) {
    const tagGVector n1 = McUnitVectorToVector(plane.normal);
    pathEdges_.resize(pathWires_.size());
    for (size_t k = 0; k < pathWires_.size(); ++k) {
        const int path = pathWires_[k];
        bool open = true;
        int a = 0, b = 0;
        if (int err = pf::WireIsOpen(path, &open, &a, &b)) return KernelFail(err);
        int sense = 1;
        if (open) {
            if (!parallel && sectionRecords > 1) {
                tagGVector t = firstTangent;
                if (k > 0 && !loft::JMGetOpenWireEndTangent(path, plane, &t))
                    return TB_REPORT(E_FAIL, "the path's end tangent could not be found", kFunction);
                sense = McDotProduct(t, n1) >= 0 ? 1 : -1;
            }
        } else {
            tagGUnitVector n{};
            tagGPosition p{};
            if (!ClosedPathPlane(path, &n, &p)) return KernelFail(kFeatureErrorGeneric);
            if (sectionRecords == 1) {
                sense = McDotProduct(McUnitVectorToVector(n), McUnitVectorToVector(pathNormal)) >= 0 ? 1 : -1;
            } else {
                tagGVector u = McPositionDifference(p, plane.origin);
                const double length = std::sqrt(McDotProduct(u, u));
                if (length > 0) u = McMakeVector(u.x / length, u.y / length, u.z / length);
                tagGVector t{};
                set_.GetSpineTangentAtSection(0, &t, nullptr);
                sense = McDotProduct(McCrossProduct(McUnitVectorToVector(n), u), t) >= 0 ? 1 : -1;
            }
        }
        std::vector<int>& edges = pathEdges_[k];
        if (int err = pf::BodyAskEdges(path, edges)) return KernelFail(err);
        if (edges.empty()) break;
        if (int err = OrderPathEdgesFromProfile(static_cast<int>(edges.size()), edges.data(), nullptr, &plane))
            return KernelFail(err);
        records->push_back(QX_PROFILE_CVS{static_cast<int>(edges.size()), edges.data(), sense, 0, 0, 0});
    }
    return S_OK;
}

// The tool skinned through the sections along the paths, its faces mapped
// to the section and path edges they were made from.
HRESULT MultiSweepRecompute::SkinTool() {
    const long n = set_.GetCount();
    std::vector<QX_PROFILE_CVS> sections;
    const int sense = set_[0]->reversed ? -1 : 1;
    for (long i = 0; i < n; ++i) {
        int* fins = set_[i]->GetOrderedFins(true);
        if (!fins) return KernelFail(kFeatureErrorGeneric, kMsErrorMatching);
        sectionFins_.push_back(fins);
        sections.push_back(QX_PROFILE_CVS{set_[i]->GetOrderedEdgeCount(), fins, sense, 0, 0, 0});
    }
    SweepProfilePlane plane{};
    if (HRESULT hr = FirstSectionPlane(&plane); FAILED(hr)) return hr;
    bool open = true;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(pathWires_.front(), &open, &a, &b)) return KernelFail(err);
    tagGVector tangent{};
    tagGUnitVector pathNormal{};
    if (open) {
        // every path starts at the section
        for (int& path : pathWires_) {
            int copy = 0, touches = 0;
            if (FAILED(JMStartPathAtProfile(plane, path, &copy, &touches, 0, 0)) || !copy)
                return TB_REPORT(E_FAIL, "the path could not be started at the section", kFunction);
            pf::DeleteIfAlive(path);
            path = copy;
            if (!touches && n == 1) return Fail(kMsErrorPathMissesSection);
        }
        if (!loft::JMGetOpenWireEndTangent(pathWires_.front(), plane, &tangent))
            return TB_REPORT(E_FAIL, "the path's tangent at the section could not be found", kFunction);
    } else {
        tagGPosition p{};
        if (!ClosedPathPlane(pathWires_.front(), &pathNormal, &p)) return KernelFail(kFeatureErrorGeneric);
    }
    tagGVector spineTangent{};
    set_.GetSpineTangentAtSection(0, &spineTangent, nullptr);
    const tagGVector cross = McCrossProduct(McUnitVectorToVector(plane.normal), spineTangent);
    const bool parallel = std::sqrt(McDotProduct(cross, cross)) < 1e-8;
    if (!open) {
        set_.closed = 1;
        if (n > 1) sections.push_back(sections.front());
    }
    std::vector<QX_PROFILE_CVS> paths;
    if (HRESULT hr = PathRecords(plane, tangent, pathNormal, parallel, static_cast<int>(sections.size()), &paths);
        FAILED(hr))
        return hr;
    if (paths.empty()) return KernelFail(kFeatureErrorGeneric);

    SkinOptions options{};
    JMInitSkinOptions(&options);
    options.pathCount = static_cast<int>(paths.size());
    options.paths = paths.data();
    options.sectionCount = static_cast<int>(sections.size());
    options.sections = sections.data();
    options.i28 = 2;
    if (args_.capFlag == 0 && version() >= 15 && featureType_ == kTypeSweptSurface) options.i144 = 0;
    if (int err = pf::SkinBody(&options, &skin_)) {
        TB_KERNEL_REPORT(err, "the sections could not be skinned along the path", kFunction);
        return KernelFail(err);
    }
    if (FAILED(set_.CreateBodyAndAttributeSet(&skin_, options.sectionCount, sections.data(), options.pathCount,
                                              paths.data(), &faceMap_, &startCaps_, &endCaps_, tool_, args_.capFlag)) ||
        !tool_) {
        TB_REPORT(E_FAIL, "the skinned body could not be built", kFunction);
        return Fail(kMsErrorName);
    }
    return S_OK;
}

// The tool's faces named from the section and path edges they were made
// from; the faces that copy part faces are listed for the boolean.
HRESULT MultiSweepRecompute::NameSkinTool() {
    // The cap faces the body was given after the lateral ones are the
    // feature's caps: the start cap on the first section's plane.
    int lateral = 0;
    for (const SkinFaceNode* node = skin_.faces; node; node = node->next)
        if (node->kind != kSkinNodeStartCap && node->kind != kSkinNodeEndCap) ++lateral;
    tagGPosition origin{};
    tagGUnitVector normal{};
    set_[0]->ComputePlanePoint(&origin);
    set_[0]->GetPlaneNormal(&normal);
    for (int i = lateral; i < faceMap_->count; ++i) {
        const int face = faceMap_->faces[i];
        double m[3];
        if (!face || pf::FaceMidPoint(face, m)) continue;
        const tagGVector offset = McPositionDifference(origin, tagGPosition{m[0], m[1], m[2]});
        const bool start = std::fabs(McDotProduct(offset, McUnitVectorToVector(normal))) < kCapPlaneTolerance;
        (start ? startCaps_ : endCaps_).Add(face);
    }
    set_.CollectFaceTokens(tool_, &tokenEntities_, &tokenFaces_);
    if (int err = CopyFaceToEdgeMapWithTokens(faceMap_, &tokenMap_)) return Fail(kMsErrorMemory, err);
    const int startKind = startCaps_.Count() ? kCapKindNamed : 0;
    const int endKind = endCaps_.Count() ? kCapKindNamed : 0;
    if (FAILED(JMMonikerTableAttributeSecondarySolid(feature_.Get(), tool_, faceMap_, kNamingSweep, startKind,
                                                     startKind ? &startCaps_ : nullptr, endKind,
                                                     endKind ? &endCaps_ : nullptr, target_))) {
        TB_REPORT(E_FAIL, "the skinned body could not be named", kFunction);
        return Fail(kMsErrorName);
    }
    return S_OK;
}

// Several paths or sections before version 23: the sections are set up,
// matched and skinned along the paths into the tool.
HRESULT MultiSweepRecompute::SkinRoute() {
    if (HRESULT hr = ReadVertexMaps(); FAILED(hr)) return hr;
    for (const SweepInput& in : paths_) {
        int wire = 0;
        HRESULT hr = S_OK;
        if (in.kind == kKindProfile) {
            if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), in.object, feature_.Get(), &wire)) || !wire)
                hr = Fail(kMsErrorWire);
        } else {
            TAG_LIST edges;
            for (int e : in.edges) edges.Add(e);
            hr = FirstChainWire(edges, &wire);
        }
        if (wire) pathWires_.push_back(wire);
        if (FAILED(hr)) return hr;
    }
    if (HRESULT hr = SetSkinSections(); FAILED(hr)) return hr;
    if (HRESULT hr = MatchSkinSections(); FAILED(hr)) return hr;
    if (HRESULT hr = SkinTool(); FAILED(hr)) return hr;
    if (HRESULT hr = NameSkinTool(); FAILED(hr)) return hr;
    watch_->StopTool();
    if (!target_) {
        resultBody_ = tool_;
        return S_OK;
    }
    return Combine(tool_);
}

// The match records of the boolean: the faces and edges the skinned tool
// shares with the target, then every tool face that copies a part entity
// and is not paired with it yet.
class MatchRecords {
public:
    MatchRecords() = default;
    MatchRecords(const MatchRecords&) = delete;
    MatchRecords& operator=(const MatchRecords&) = delete;
    ~MatchRecords() { Free(); }
    int Build(const tagJMFaceToEdgeMap* map, int target, const TAG_LIST& entities, const TAG_LIST& faces) {
        if (int err = BuildBooleanMatchRecords(map, target, &record_)) return err;
        std::vector<GM_boolean_match_t> all(record_.matches, record_.matches + record_.n_matches);
        for (int i = 0; i < entities.Count() && i < faces.Count(); ++i) {
            const int entity = entities[i], face = faces[i];
            const bool listed = std::any_of(all.begin(), all.end(), [&](const GM_boolean_match_t& m) {
                return (m.target == entity && m.tool == face) || (m.target == face && m.tool == entity);
            });
            if (!listed) all.push_back(GM_boolean_match_t{1, entity, face, GM_boolean_match_same, kMatchTolerance});
        }
        if (all.size() == static_cast<size_t>(record_.n_matches)) return GM_ERR_OK;
        void* block = nullptr;
        if (int err = pf::MemoryAlloc(sizeof(GM_boolean_match_t) * all.size(), &block)) return err;
        std::copy(all.begin(), all.end(), static_cast<GM_boolean_match_t*>(block));
        pf::MemoryFree(record_.matches);
        record_.matches = static_cast<GM_boolean_match_t*>(block);
        record_.n_matches = static_cast<int>(all.size());
        return GM_ERR_OK;
    }
    int Count() const { return record_.n_matches; }
    GM_boolean_match_topol_t* Record() {
        record_.o_t_version = 3;
        record_.flag = 1;
        record_.tolerance = kMatchTolerance;
        record_.relax = pf::NamedOption("RELAX_OPTION") ? GM_boolean_relax_on : GM_boolean_relax_off;
        return &record_;
    }
    void Free() {
        pf::MemoryFree(record_.matches);
        record_.matches = nullptr;
        record_.n_matches = 0;
    }

private:
    static constexpr double kMatchTolerance = 1e-5;
    GM_boolean_match_topol_t record_{};
};

// The boolean with the target under "_bool1"; 5072 counts as success. A
// skinned tool declares what it shares with the target; when the boolean
// fails with those records it runs once more without them ("_bool2").
HRESULT MultiSweepRecompute::Combine(int tool) {
    MatchRecords matches;
    if (tokenMap_)
        if (int err = matches.Build(tokenMap_, target_, tokenEntities_, tokenFaces_)) return KernelFail(err);
    if (HRESULT hr = JMDeleteTemporaryAttributeTokensOnBody(&tool, 0); FAILED(hr)) return hr;
    GM_boolean_o10_t o = pf::BodyBooleanOptions(args_.booleanFunction, GM_boolean_keep_both, true, true, false);
    if (matches.Count() > 0) o.topology_match = matches.Record();
    o.token_b = MultiSweepOwnerToken(feature_.Get());
    watch_->StartBoolean();
    // The result stays in the box of the part united with the swept tool's.
    tb::frame::DeclareReach(target_);
    tb::frame::DeclareReach(tool);
    int partition = 0;
    if (int err = pf::AskPartition(target_, &partition)) return KernelFail(err);
    pf::PartitionMark mark;
    if (int err = mark.Make(partition)) return KernelFail(err);
    auto boolean = [&](const char* label) {
        std::vector<int> out;
        pf::KernelCallLabel scope((name_ + label).c_str());
        const int err = pf::BodyBoolean(target_, 1, &tool, o, out);
        return err == GM_ERR_bool_accepted ? 0 : err;
    };
    int err = boolean("_bool1");
    if (err && o.topology_match) {
        matches.Free();
        o.topology_match = nullptr;
        if (int back = mark.Goto()) return KernelFail(back);
        err = boolean("_bool2");
    }
    if (err) {
        TB_KERNEL_REPORT(err, "FuBodyBoolean", kFunction);
        return KernelFail(err);
    }
    tool_ = 0;  // consumed by the boolean
    watch_->StopBoolean();
    resultBody_ = target_;
    return S_OK;
}

// Every path: the wires go; a tool that did not become the result too. With
// "VORNAK_SWEEP" 0 the section wire is saved among the diagnostics first.
void MultiSweepRecompute::Cleanup(HRESULT) {
    tokens_.Clear();
    if (sectionWire_ && pf::IsEntity(sectionWire_) && pf::NamedOption("VORNAK_SWEEP") == 0)
        pf::DebugCheckBody(sectionWire_, "multisweep_section");
    std::vector<int> temporary;
    for (int b : {pathWire_, sectionWire_})
        if (b && pf::IsEntity(b)) temporary.push_back(b);
    for (const std::vector<int>* bodies : {&pathWires_, &sectionWires_, &pointBodies_})
        for (int b : *bodies)
            if (b && pf::IsEntity(b)) temporary.push_back(b);
    // skin sheets the sewing did not take
    std::vector<int> sheets;
    if (skin_.sheetList && pf::ListTags(skin_.sheetList, sheets) == GM_ERR_OK)
        for (int sheet : sheets)
            if (sheet && sheet != tool_ && sheet != resultBody_ && pf::IsEntity(sheet)) temporary.push_back(sheet);
    if (tool_ && tool_ != resultBody_ && pf::IsEntity(tool_)) temporary.push_back(tool_);
    std::sort(temporary.begin(), temporary.end());
    temporary.erase(std::unique(temporary.begin(), temporary.end()), temporary.end());
    pf::DeleteEntities(temporary);
    pathWire_ = sectionWire_ = 0;
    pathWires_.clear();
    sectionWires_.clear();
    pointBodies_.clear();
    pf::SkinOutFree(&skin_);
    for (int* fins : sectionFins_) pf::MemoryFree(fins);
    sectionFins_.clear();
    set_.Reset();
    JMDeleteFaceToEdgeMap(&faceMap_);
    JMDeleteFaceToEdgeMap(&tokenMap_);
}

// With a target the record holds it (kind 0, no naming id); otherwise the
// tool with the feature's kind and naming id.
void MultiSweepRecompute::FillRecords(FeatureResultBody* records, int count) {
    if (count < 1) return;
    if (target_) {
        records[0].resultEntity = target_;
        records[0].resultKind = 0;
        return;
    }
    records[0].resultEntity = resultBody_;
    records[0].resultKind = featureType_ == kTypeSweptSurface ? kResultKindConstruction : kResultKindSolid;
    records[0].SetNamingId(featureId_);
}

// Version 23 on: several paths or sections go to the kernel multi-sweep as
// a whole, once the orientation code is known to be valid.
bool Delegates(const MultiSweepArguments& a, int* orientation) {
    if (!a.feature || !a.feature->object) return false;
    int version = 0;
    if (FAILED(pf::GetFeatureVersion(a.feature->object, &version))) return false;
    if (static_cast<unsigned>(version) < kKernelMultiSweepVersion) return false;
    if (a.pathCount < 2 && a.sectionCount < 2) return false;
    return CodeOf(a.orientation, orientation) && ValidOrientation(*orientation, static_cast<unsigned>(version));
}

// The entries: the count checked, inputs 0 to 15 and 17 handed on.
HRESULT MultiSweepEntry(const char* function, const char* file, int count, AssocArg* inputs, IUnknown* output,
                        int booleanFunction, bool cutout) {
    if (FAILED(tb::frame::CheckInputCount(count, kMultiSweepInputs, function, file, __LINE__))) return E_INVALIDARG;
    auto in = [&](int i) { return tb::frame::SingleInput(inputs, count, i); };
    int n2 = 0, n3 = 0, n4 = 0;
    JIDREF* paths = tb::frame::ListInput(inputs, count, 2, &n2);
    JIDREF* sections = tb::frame::ListInput(inputs, count, 3, &n3);
    JIDREF* maps = tb::frame::ListInput(inputs, count, 4, &n4);
    const HRESULT hr = JMMultiSweepProtrusionOrCutoutFunction(in(0), in(1), n2, paths, n3, sections, n4, maps, in(5),
                                                              in(6), in(7), in(8), in(9), in(10), in(11), in(12),
                                                              in(13), in(14), in(15), booleanFunction, 1, in(17),
                                                              output);
    return cutout && hr < 0 ? JM_E_RECOMPUTE_FAILED : hr;
}

}  // namespace

extern "C" HRESULT JMMultiSweepProtrusionOrCutoutFunction(JIDREF* feature, JIDREF* targetOwner, int pathCount,
                                                          JIDREF* paths, int sectionCount, JIDREF* sections,
                                                          int mapCount, JIDREF* maps, JIDREF* input5, JIDREF* input6,
                                                          JIDREF* input7, JIDREF*, JIDREF*, JIDREF* input10,
                                                          JIDREF* input11, JIDREF*, JIDREF* input13, JIDREF* input14,
                                                          JIDREF*, int booleanFunction, int capFlag,
                                                          JIDREF* directionLine, IUnknown* output) {
    MultiSweepArguments a;
    a.feature = feature;
    a.targetOwner = targetOwner;
    a.pathCount = paths ? pathCount : 0;
    a.paths = paths;
    a.sectionCount = sections ? sectionCount : 0;
    a.sections = sections;
    a.mapCount = maps ? mapCount : 0;
    a.maps = maps;
    a.scaleOption = input5;
    a.twistOption = input6;
    a.orientation = input7;
    a.startCode = input10;
    a.endScale = input11;
    a.endCode = input13;
    a.endTwist = input14;
    a.directionLine = directionLine;
    a.booleanFunction = booleanFunction;
    a.capFlag = capFlag;
    a.output = output;
    int orientation = 0;
    if (Delegates(a, &orientation)) {
        // an absent vertex-map list is an empty list of the host's inputs
        static JIDREF noMaps{};
        const HRESULT hr = JMVornakMultiSweep(feature, targetOwner, a.pathCount, paths, a.sectionCount, sections,
                                              maps ? mapCount : 0, maps ? maps : &noMaps, orientation, input5, input6,
                                              directionLine, booleanFunction, nullptr, output);
        return hr < 0 ? JM_E_RECOMPUTE_FAILED : hr;
    }
    MultiSweepRecompute frame(a);
    return frame.Run();
}

extern "C" HRESULT JMMultiSweepProtrusionFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output,
                                                  IUnknown**, void*) {
    return MultiSweepEntry("JMMultiSweepProtrusionFunction", "Qxswtprt", count, inputs, output, GM_boolean_unite,
                           false);
}

extern "C" HRESULT JMMultiSweepCutoutFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                              void*) {
    return MultiSweepEntry("JMMultiSweepCutoutFunction", "Qxswtcut", count, inputs, output, GM_boolean_subtract,
                           true);
}

extern "C" HRESULT JMExtrudeMultiSweepFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return E_FAIL;
}
