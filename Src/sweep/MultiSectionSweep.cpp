// The multi-section sweep: inputs and codes, the path and section wires, the
// tool swept along its path (one path, one section) or handed to the
// kernel multi-sweep (several, from version 23), the boolean with the part
// body and the one posting.
#include "sweep/MultiSectionSweep.h"

#include <tarnbrook/codes.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "extrude/ExtrudeEntries.h"
#include "frame/ComServer.h"
#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftQueries.h"
#include "loft/LoftWires.h"
#include "loft/MultiSweep.h"
#include "sweep/MultiSweepHelpers.h"
#include "sweep/MultiSweepTokens.h"
#include "sweep/SweepAlongWire.h"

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

int MultiSweepScaleToken(int code) { return code == kScaleOption1 ? 23151 : 23150; }

int MultiSweepTwistToken(int code) {
    switch (code) {
    case kTwistOption1:
        return 21831;
    case kTwistOption2:
        return 21830;
    default:
        return 21832;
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

struct MultiSweepArguments {
    JIDREF* feature = nullptr;
    JIDREF* targetOwner = nullptr;
    int pathCount = 0;
    JIDREF* paths = nullptr;
    int sectionCount = 0;
    JIDREF* sections = nullptr;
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
};

// The value of an input truncated toward zero; false when it cannot be read.
bool CodeOf(JIDREF* ref, int* code) {
    double v = 0.0;
    if (!ref || !ref->object || FAILED(pf::ReadValue(ref->object, &v)) || !std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    *code = static_cast<int>(std::trunc(v));
    return true;
}

bool ValidOrientation(int code, unsigned version) {
    if (code == kOrientationParallel || code == kOrientationNormal) return true;
    return version >= kKernelMultiSweepVersion && (code == kOrientationSingleEdges || code == kOrientationDiscrete);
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
    PickedEdgeTokens tokens_;
    std::string name_;
    std::vector<SweepInput> paths_, sections_;
    int alignment_ = GM_sweep_align_normal;
    int target_ = 0;
    int tool_ = 0;
    int pathWire_ = 0;
    int sectionWire_ = 0;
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
        if (HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), kTargetBodies, bodies); FAILED(hr))
            return TB_REPORT(hr, "the target bodies could not be listed", kFunction);
        if (!bodies.empty()) target_ = bodies.front();
        if (!target_ && args_.booleanFunction == GM_boolean_subtract)
            return TB_REPORT(E_FAIL, "a cutout needs a target body", kFunction);
    } else if (args_.booleanFunction == GM_boolean_subtract && featureType_ != kTypeSweptSurface) {
        return TB_REPORT(E_FAIL, "a cutout needs a target body", kFunction);
    }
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
    if (paths_.size() != 1 || sections_.size() != 1) {
        // Several paths or sections below version 23 skin through the
        // sections; the kernel's skin follows one section only.
        TB_REPORT(E_NOTIMPL, "skinning through several sections or paths is not available", kFunction);
        kernelStatus_ = kFeatureErrorGeneric;
        return E_NOTIMPL;
    }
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
    // wire into a sheet and a face into a solid.
    if (planar && featureType_ != kTypeSweptSurface) {
        bool open = true;
        int a = 0, b = 0;
        if (pf::WireIsOpen(sectionWire_, &open, &a, &b) == GM_ERR_OK && !open)
            if (int err = pf::BodyFillPlanarWire(sectionWire_)) {
                kernelStatus_ = err;
                return Fail(kMsErrorWire);
            }
    }
    if (featureType_ == kTypeSweptSurface && version() >= 11) {
        TB_REPORT(E_NOTIMPL, "JMCheckSectionWireAgainstProfile is not available", kFunction);
        kernelStatus_ = kFeatureErrorGeneric;
        return E_NOTIMPL;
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

// The boolean with the target under "_bool1"; 5072 counts as success.
HRESULT MultiSweepRecompute::Combine(int tool) {
    if (HRESULT hr = JMDeleteTemporaryAttributeTokensOnBody(&tool, 0); FAILED(hr)) return hr;
    GM_boolean_o10_t o = pf::BodyBooleanOptions(args_.booleanFunction, GM_boolean_keep_both, true, true, false);
    o.token_b = MultiSweepOwnerToken(feature_.Get());
    watch_->StartBoolean();
    std::vector<int> out;
    int err = 0;
    {
        pf::KernelCallLabel label((name_ + "_bool1").c_str());
        err = pf::BodyBoolean(target_, 1, &tool, o, out);
    }
    if (err == GM_ERR_bool_accepted) err = 0;
    if (err) {
        TB_KERNEL_REPORT(err, "FuBodyBoolean", kFunction);
        kernelStatus_ = err;
        return E_FAIL;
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
    if (tool_ && tool_ != resultBody_ && pf::IsEntity(tool_)) temporary.push_back(tool_);
    pf::DeleteEntities(temporary);
    pathWire_ = sectionWire_ = 0;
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

extern "C" HRESULT JMMultiSweepProtrusionFunction(int count, AssocArg* inputs, IUnknown*, IUnknown* output,
                                                  IUnknown**, void*) {
    return MultiSweepEntry("JMMultiSweepProtrusionFunction", "Qxswtprt", count, inputs, output, GM_boolean_unite,
                           false);
}

extern "C" HRESULT JMMultiSweepCutoutFunction(int count, AssocArg* inputs, IUnknown*, IUnknown* output, IUnknown**,
                                              void*) {
    return MultiSweepEntry("JMMultiSweepCutoutFunction", "Qxswtcut", count, inputs, output, GM_boolean_subtract,
                           true);
}

extern "C" HRESULT JMExtrudeMultiSweepFunction(int, AssocArg*, IUnknown*, IUnknown*, IUnknown**, void*) {
    return E_FAIL;
}
