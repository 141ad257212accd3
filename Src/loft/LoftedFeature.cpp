// The lofted protrusion and cutout and the common function of the lofted
// features: input decoding, the cross-section set, the kernel loft, the
// boolean with the target (match records, one retry) and the one posting.

#include "loft/LoftedFeature.h"

#include <coreutil/usertext.h>
#include <gmkernel/gm_sweep.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "extrude/ExtrudeInternal.h"
#include "frame/FrameReport.h"
#include "frame/PickedEdgeTokens.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/Vectors.h"
#include "loft/ExtraSections.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftEndConditions.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftGuides.h"
#include "loft/IntersectionCurveSection.h"
#include "loft/LoftInputs.h"
#include "loft/LoftKernelCall.h"
#include "loft/LoftRecords.h"
#include "loft/LoftQueries.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftWires.h"
#include "frame/TokenAttributes.h"
#include "loft/MultiSweep.h"
#include "loft/LoftSurfaceNaming.h"
#include "loft/LoftSectionVertexMarks.h"
#include "loft/UnisurfNaming.h"

namespace loft {

bool PassesGate(const TypeVersionGate* table, int rows, unsigned type, unsigned version) {
    for (int i = 0; i < rows; ++i)
        if (table[i].type == type) return version >= table[i].fromVersion;
    return false;
}

namespace {

constexpr TypeVersionGate kStrictBoolean[] = {
    {kTypeLoftedProtrusion, 30}, {kTypeLoftedCutout, 30}, {kTypeLoftedSurface, 30}, {kTypeLoftBasedSurface, 30},
    {kTypeSweepProtrusion, 25},  {kTypeSweepCutout, 25},  {kTypeSweptSurface, 25},  {kTypeTube, 25},
    {kTypeWire, 25},
};
constexpr TypeVersionGate kCompatibility[] = {
    {kTypeSweepProtrusion, 24},  {kTypeSweepCutout, 24},  {kTypeSweptSurface, 24},
    {kTypeLoftedProtrusion, 29}, {kTypeLoftedCutout, 29}, {kTypeLoftedSurface, 29}, {kTypeLoftBasedSurface, 29},
};
constexpr TypeVersionGate kUpdateToken[] = {{kTypeLoftBasedSurface, 27}};
constexpr TypeVersionGate kValidateBody[] = {{kTypeLoftBasedSurface, 28}};
constexpr TypeVersionGate kEndSectionWire[] = {
    {kTypeLoftBasedSurface, 0}, {kTypeLoftedProtrusion, 19}, {kTypeLoftedCutout, 19}, {kTypeLoftedSurface, 19},
};
constexpr TypeVersionGate kSectionAgainstProfile[] = {{kTypeLoftedSurface, 10}};
// End wires get their own face from this version on.
constexpr unsigned kEndWireFaceFrom = 19;

// The kernel's match tokens of the loft boolean's match records.
constexpr int kMatchSame = GM_boolean_match_same;
constexpr int kMatchSameRepeated = GM_boolean_match_same_repeated;
constexpr double kMatchTolerance = 1e-8;
constexpr double kMapPointTolerance = 1e-8;  // a vertex-map point's tolerance until its vertices give one

}  // namespace

bool IsStrictLoftBoolean(unsigned type, unsigned version) {
    return PassesGate(kStrictBoolean, int(std::size(kStrictBoolean)), type, version);
}

bool RetriesLoftBoolean(unsigned type, unsigned version, int kernelError) {
    if (kernelError == 0 || kernelError == GM_ERR_bool_accepted) return false;
    if (IsStrictLoftBoolean(type, version)) return true;
    return kernelError == GM_ERR_bool_failed || kernelError == GM_ERR_bool_bad_result;
}

bool LoftCompatibilityFlag(unsigned type, unsigned version) {
    return PassesGate(kCompatibility, int(std::size(kCompatibility)), type, version);
}

double GuideImprintTolerance(unsigned version) { return version < 15 ? 1e-8 : 1e-6; }

namespace {
constexpr double kTangencyDefault = 0.05235987756;  // 3 degrees
constexpr double kTangencyStrict = 1e-11;
constexpr int kTangencyCodedPaths = 3;
}  // namespace

double SweepPathTangencyTolerance(int path) { return path == 0 ? kTangencyStrict : kTangencyDefault; }

int SweepPathTangencyError(int path) {
    return path >= 0 && path < kTangencyCodedPaths ? kLoftErrorPathNotTangent + path : 0;
}

double GuideTangencyTolerance(unsigned type, unsigned version) {
    constexpr double kDefault = kTangencyDefault;
    constexpr double kStrict = kTangencyStrict;
    constexpr unsigned kKeepsDefault = 21;      // the one loft-based surface version that kept 3 degrees
    return type == kTypeLoftBasedSurface && version != kKeepsDefault ? kStrict : kDefault;
}

bool DeletesRedundantTopology(unsigned version) { return version >= 3; }

int LoftUpdateToken(unsigned type, unsigned version) {
    return PassesGate(kUpdateToken, int(std::size(kUpdateToken)), type, version) ? GM_LOFT_update_tracked
                                                                                : GM_LOFT_update_default;
}

bool ValidatesLoftBody(unsigned type, unsigned version) {
    return PassesGate(kValidateBody, int(std::size(kValidateBody)), type, version);
}

bool OffersEndSectionAsWire(unsigned type, unsigned version, bool sweepRoute, int endCondition) {
    if (endCondition == kConditionTangentFaces || endCondition == kConditionTangentFacesReversed ||
        endCondition == kConditionTangentFacesAlternate)
        return false;
    return sweepRoute || PassesGate(kEndSectionWire, int(std::size(kEndSectionWire)), type, version);
}

bool AttachesFaceToEndWire(unsigned version, bool faceAttachment) {
    return faceAttachment && version >= kEndWireFaceFrom;
}

bool FaceAttachmentSwitch(bool present, int value) { return !present || value == kFaceAttachmentOn; }

bool IsLoftClosureCode(int code) { return code == kClosureNone || code == kClosureOpen || code == kClosurePeriodic; }

bool IsLoftEndConditionCode(int code) {
    switch (code) {
    case kConditionNone:
    case kConditionDerivatives:
    case kConditionNatural:
    case kConditionTangentFaces:
    case kConditionFree:
    case kConditionTangentFaces133:
    case kConditionTangentFacesReversed:
    case kConditionPlaneNormal:
    case kConditionTangentFacesAlternate:
        return true;
    default:
        return false;
    }
}

bool IsTangentFacesCondition(int code) {
    return code == kConditionTangentFaces || code == kConditionTangentFaces133 ||
           code == kConditionTangentFacesReversed || code == kConditionTangentFacesAlternate;
}

bool IsLoftSurfaceType(unsigned type) {
    return type == kTypeLoftedSurface || type == kTypeSweptSurface || type == kTypeLoftBasedSurface;
}

int ExtraSectionError(int status) {
    switch (status) {
    case GM_sweep_status_bad_profile: return kLoftErrorExtraSectionProfile;
    case GM_sweep_status_bad_path: return kLoftErrorPointSection;
    case GM_sweep_status_bad_law: return kLoftErrorExtraSectionLaw;
    case GM_sweep_status_self_intersect: return kLoftErrorExtraSectionSelfIntersect;
    case GM_sweep_status_not_closed: return kLoftErrorExtraSectionNotClosed;
    default: return 0;
    }
}

int SectionEdgesError(HRESULT hr) {
    switch (hr) {
    case kSideEnclosesNothing: return kLoftErrorEnclosesNothing;
    case kLoopDoesNotSeparate: return kLoftErrorLoopDoesNotSeparate;
    case kBothSidesEqual: return kLoftErrorBothSidesEqual;
    default: return kLoftErrorSectionEdges;
    }
}

int CurveSectionError(HRESULT hr) {
    switch (hr) {
    case kIntersectionOperandFailed: return kLoftErrorCurveOperand;
    case kSideEnclosesNothing: return kLoftErrorEnclosesNothing;
    case kBothSidesEqual: return kLoftErrorBothSidesEqual;
    default: return kLoftErrorCurveSection;
    }
}

// A capped lofted surface names its edges from this version.
constexpr unsigned kSurfaceEdgeNamesFrom = 10;

bool ChecksSectionsAgainstProfiles(unsigned type, unsigned version, bool sweepRoute) {
    return sweepRoute || PassesGate(kSectionAgainstProfile, int(std::size(kSectionAgainstProfile)), type, version);
}

bool UsesIntersectionCurve(unsigned type, bool edgesOnFaces, HRESULT enclosedFaces, bool singleClosedEdge) {
    if (edgesOnFaces && enclosedFaces != kSideEnclosesNothing) return false;
    return !(type == kTypeLoftBasedSurface && singleClosedEdge);
}

int SweepRecordError(const GM_BODY_sweep_o6_t& o) {
    if (o.alignment < GM_sweep_align_normal || o.alignment > GM_sweep_align_discrete) return kLoftErrorSweepAlignment;
    if (o.scale < GM_SWEEP2_scale_token || o.scale > GM_SWEEP2_scale_token_alternative) return kLoftErrorSweepScale;
    if (o.twist < GM_sweep_twist_token_unisurf || o.twist > GM_sweep_twist_token) return kLoftErrorSweepTwist;
    return 0;
}

GM_boolean_o10_t LoftBooleanOptions(int function, GM_boolean_match_topol_t* matches) {
    GM_boolean_o10_t o = pf::BodyBooleanOptions(function, GM_boolean_keep_both, false, true, false);
    o.topology_match = matches;
    return o;
}

}  // namespace loft

namespace {

using namespace loft;
using tb::frame::RecomputeFrame;
using tb::frame::RecomputeOptions;

constexpr char kFunction[] = "JMLoftedProtrusionOrCutoutFunction";
// The loft-based surface keeps its guides as drawn at this version.
constexpr unsigned kGuideSplineSkipVersion = 21;
constexpr double kSweepPathTolerance = 1e-6;  // a path touching a section within this meets it there
constexpr int kLoftedInputs = 21;

// The arguments of the common function that this recompute reads.
struct LoftArguments {
    JIDREF* feature = nullptr;
    JIDREF* targetOwner = nullptr;
    int sectionCount = 0;
    JIDREF* sections = nullptr;
    int mapCount = 0;
    JIDREF* maps = nullptr;
    JIDREF* startClosure = nullptr;
    JIDREF* endClosure = nullptr;
    JIDREF* startCondition = nullptr;
    JIDREF* endCondition = nullptr;
    // the clamp maps: entity and value lists of each end
    int startClampEntityCount = 0, startClampValueCount = 0, endClampEntityCount = 0, endClampValueCount = 0;
    JIDREF *startClampEntities = nullptr, *startClampValues = nullptr;
    JIDREF *endClampEntities = nullptr, *endClampValues = nullptr;
    int guideCount = 0;
    JIDREF* guides = nullptr;
    int booleanFunction = GM_boolean_unite;
    IUnknown* output = nullptr;
    GM_BODY_sweep_o6_t* sweepOptions = nullptr;
    JIDREF* faceAttachment = nullptr;
    // the loft-based surface's guide conditions and guide clamp maps
    JIDREF* startGuideCondition = nullptr;
    JIDREF* endGuideCondition = nullptr;
    int startGuideClampEntityCount = 0, startGuideClampValueCount = 0;
    int endGuideClampEntityCount = 0, endGuideClampValueCount = 0;
    JIDREF *startGuideClampEntities = nullptr, *startGuideClampValues = nullptr;
    JIDREF *endGuideClampEntities = nullptr, *endGuideClampValues = nullptr;
};

// A section or guide input: its kind and what it gives.
struct LoftInput {
    int kind = 0;
    IUnknown* object = nullptr;  // the profile or the proxy (no reference)
    std::vector<int> edges;      // the edges of an edge set
    int owningBody = 0;          // the body of the first edge
    ComPtr<IUnknown> feature;    // the feature that owns the edges, and its domain
    ComPtr<IUnknown> domain;
};

// One vertex-map input: a point per section.
struct LoftMapPoints {
    std::vector<tagGPosition> points;
    std::vector<double> tolerances;
    std::vector<int> resolved;  // 0: the point's object is no topology proxy (left for the completion)
};

RecomputeOptions LoftOptions() {
    RecomputeOptions o;
    o.function = kFunction;
    o.inputCount = 0;  // the entries check their own counts
    o.needFeatureType = true;
    o.inputsAfterContext = true;
    o.resultKind = 0;
    o.recordNamingId = false;
    return o;
}

// Temporary bodies of one recompute, deleted on every path.
struct TemporaryBodies {
    std::vector<int> bodies;
    ~TemporaryBodies() { Clear(); }
    void Clear() {
        std::vector<int> alive;
        for (int b : bodies)
            if (pf::IsEntity(b)) alive.push_back(b);
        pf::DeleteEntities(alive);
        bodies.clear();
    }
};

// The token attributes of the listed edges that still exist are deleted.
void DeleteEdgeTokens(const TAG_LIST& edges) {
    for (int k = 0; k < edges.Count(); ++k)
        if (edges[k] && pf::IsEntity(edges[k])) JMDeleteEdgeTokenAttributes(edges[k]);
}

int TruncatedValue(JIDREF* ref, bool* read) {
    double v = 0.0;
    int code = 0;
    *read = ref && SUCCEEDED(QXGetDoubleValueFromLPJIDREF(ref, &v)) && pf::CodeOfValue(v, &code);
    return *read ? code : 0;
}

class LoftedRecompute final : public RecomputeFrame {
public:
    explicit LoftedRecompute(const LoftArguments& a)
        : RecomputeFrame(options_, a.feature, a.targetOwner, a.output), args_(a) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT Work() override;
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override;

private:
    HRESULT Fail(int featureError, HRESULT hr = E_FAIL) {
        featureError_ = featureError;
        return hr;
    }
    HRESULT MatchingFailed(const char* what) {
        TB_REPORT(E_FAIL, what, kFunction);
        return Fail(kLoftErrorMatching);
    }
    HRESULT Classify(int count, JIDREF* refs, bool requireValid, std::vector<LoftInput>& out,
                     IntersectionCurveData* curveData);
    HRESULT ReadVertexMaps();
    HRESULT ReadCodes();
    HRESULT SetUpSections();
    HRESULT SetUpOneSectionRoute();
    HRESULT MakeInputWire(const LoftInput& in, int* wire, HostPlaneRecord* plane);
    HRESULT MakeIntersectionCurveSection(int i, TAG_LIST* edges, int* body);
    HRESULT CheckSectionAgainstProfile(IUnknown* profile, TAG_LIST* edges, int wire);
    HRESULT WriteUnisurfTracking(const GM_BODY_vertex_matches_t& matches);
    HRESULT NameUnisurfBody(int body, const GM_BODY_make_lofted_body_r_t& result);
    HRESULT CheckGuideTangency(size_t gi);
    HRESULT FinishGuides();
    HRESULT MakeGuides(GM_BODY_make_lofted_body_o_t* options, std::vector<std::vector<int>>& guideVertices);
    HRESULT MakeSweepPaths(std::vector<std::vector<int>>& pathVertices);
    HRESULT FindSweepPathVertices(double tolerance, std::vector<std::vector<int>>& pathVertices);
    HRESULT TrimSweepPaths(GM_BODY_make_lofted_body_o_t* options, std::vector<std::vector<int>>& pathVertices);
    HRESULT LoadVertexMaps();
    HRESULT MatchSections();
    void MatchStartsByGeometry();
    HRESULT PlacePeriodicStarts(LoftVertexMap& starts);
    HRESULT ApplyEndConditions(GM_BODY_make_lofted_body_o_t* options);
    void DeleteTangencyMarks();
    void ForgetReadOnlyArrays();
    HRESULT Loft(const GM_BODY_make_lofted_body_o_t& options, std::vector<std::vector<int>>& guideVertices,
                 int* body);
    static std::vector<int*> Rows(std::vector<std::vector<int>>& arrays);
    HRESULT Unite(int tool);

    static inline const RecomputeOptions options_ = LoftOptions();
    const LoftArguments args_;
    unsigned type() const { return unsigned(featureType_); }
    unsigned version() const { return unsigned(version_); }
    bool SweepRoute() const { return args_.sweepOptions != nullptr; }

    std::string name_;
    std::vector<LoftInput> sections_, guides_;
    std::unique_ptr<IntersectionCurveData[]> curveData_;  // per section
    bool faceAttachment_ = true;
    std::vector<LoftMapPoints> maps_;
    int startClosure_ = 0, endClosure_ = 0, startCondition_ = 0, endCondition_ = 0;
    // magnitudes and clamp maps of the two ends' conditions
    double startMagnitude_ = 1.0, endMagnitude_ = 1.0;
    LoftClampMap startClampMap_, endClampMap_;
    // the loft-based surface's guides: their conditions, magnitudes, clamp
    // maps and the clamp records handed to the kernel
    int startGuideCondition_ = kConditionNatural, endGuideCondition_ = kConditionNatural;
    double startGuideMagnitude_ = 1.0, endGuideMagnitude_ = 1.0;
    LoftClampMap startGuideClampMap_, endGuideClampMap_;
    LoftGuideClamps guideClamps_;
    bool endMapsUsed_ = false;
    TAG_LIST startVertices_, endVertices_;  // guide vertices on the end sections
    TAG_LIST tangencyMarks_;                // tag attributes on the end sections' model edges
    bool tangentFacesMarked_ = false;
    LoftEndArrays startArrays_, endArrays_;
    bool closed_ = false;
    bool beyondGuide_ = false;
    bool oneSectionRoute_ = false;
    bool spineFromPathVertices_ = false;  // the path vertices were ranged: no spine from the path
    UnisurfSectionData unisurfFirst_, unisurfLast_;
    tagJMFaceToEdgeMap* faceMap_ = nullptr;  // faces of the lofted body and their section edges
    int target_ = 0;
    int body_ = 0;
    // the feature's moniker table, and the picked section and sweep-path
    // edges carrying its tokens for this recompute
    ComPtr<IUnknown> monikerTable_;
    tb::frame::PickedEdgeTokens pickedTokens_;
    JMLoftCrossSections set_;
    TemporaryBodies temporary_;
    std::vector<int> guideWires_;
    TAG_LIST faceTokens_, tokenFaces_, edgeTokens_, tokenEdges_;
    int uniqueEdgeTokens_ = 1;
    TAG_LIST failingEntities_;
    TAG_LIST imprintedPathVertices_;  // vertices the sections' planes imprinted on the sweep path
};

// Steps of the preparation: codes, counts, classification and maps. Nothing
// is changed in the part yet.
HRESULT LoftedRecompute::CheckInputs() {
    beyondGuide_ = pf::NamedOption("LOFT_BEYOND_GUIDE") != 0;
    if (type() == kTypeSweepProtrusion || type() == kTypeSweepCutout || type() == kTypeSweptSurface) {
        if (!args_.sweepOptions) return Fail(kFeatureErrorGeneric, E_POINTER);
        if (int e = SweepRecordError(*args_.sweepOptions)) return Fail(e);
    }
    if (type() == kTypeLoftBasedSurface && args_.sectionCount == 1 && args_.guideCount != 1) {
        TB_REPORT(E_INVALIDARG, "one section needs exactly one guide", kFunction);
        return Fail(kLoftErrorSectionCount, E_INVALIDARG);
    }
    if (SweepRoute()) {
        if (args_.sectionCount < 1 || args_.guideCount < 1) return Fail(kLoftErrorSectionCount);
    } else {
        if (!args_.sections || args_.sectionCount <= 0) return Fail(kLoftErrorSectionCount, E_POINTER);
        // One section and one guide take the one-section route of the
        // loft-based surface, unless the loft may run beyond its guides.
        oneSectionRoute_ = type() == kTypeLoftBasedSurface && args_.sectionCount == 1 && args_.guideCount == 1 &&
                           !beyondGuide_;
        if (args_.sectionCount < 2 && !oneSectionRoute_) return Fail(kLoftErrorSectionCount);
    }
    if (!args_.maps) return Fail(kLoftErrorNoMapList, E_POINTER);
    if (FAILED(pf::FeatureName(feature_.Get(), &name_))) name_.clear();

    if (args_.faceAttachment) {
        bool read = false;
        const int value = TruncatedValue(args_.faceAttachment, &read);
        faceAttachment_ = FaceAttachmentSwitch(true, read ? value : 0);
    }
    curveData_.reset(new (std::nothrow) IntersectionCurveData[size_t(std::max(args_.sectionCount, 1))]);
    if (!curveData_) return Fail(kLoftErrorMemory);
    if (FAILED(Classify(args_.sectionCount, args_.sections, true, sections_, curveData_.get())))
        return Fail(kLoftErrorClassification);
    if (HRESULT hr = ReadVertexMaps(); FAILED(hr)) return hr;
    if (!SweepRoute())
        if (HRESULT hr = ReadCodes(); FAILED(hr)) return hr;
    if (FAILED(Classify(args_.guideCount, args_.guides, false, guides_, nullptr)))
        return Fail(kLoftErrorClassification);
    return S_OK;
}

// Profiles are kind 48, edge sets given through a topology proxy kind 49
// (sections must make valid sections; guides may be any edge set); the
// edges of an edge set, their body, feature and domain are resolved here,
// and for sections the operands of an intersection curve.
HRESULT LoftedRecompute::Classify(int count, JIDREF* refs, bool requireValid, std::vector<LoftInput>& out,
                                  IntersectionCurveData* curveData) {
    out.clear();
    if (count <= 0) return S_OK;
    const size_t n = size_t(count);
    std::vector<IUnknown*> profiles(n, nullptr);
    std::vector<int> kinds(n, 0);
    if (HRESULT hr = GetCrossSectionTypes(refs, count, requireValid ? 1 : 0, profiles.data(), kinds.data());
        FAILED(hr))
        return hr;
    for (IUnknown* p : profiles)
        if (p) p->Release();
    std::vector<TAG_LIST> edges(n);
    std::vector<int> bodies(n, 0);
    std::vector<IUnknown*> features(n, nullptr), domains(n, nullptr);
    const HRESULT hr = GetEntitiesFromInputProxies(domain_.Get(), count, kinds.data(), refs, target_, edges.data(),
                                                   bodies.data(), features.data(), domains.data(), curveData);
    for (size_t i = 0; i < n; ++i) {
        LoftInput in;
        in.kind = kinds[i];
        in.object = refs[i].object;
        for (int k = 0; k < edges[i].Count(); ++k) in.edges.push_back(edges[i][k]);
        in.owningBody = bodies[i];
        in.feature.Attach(features[i]);
        in.domain.Attach(domains[i]);
        out.push_back(std::move(in));
    }
    return hr;
}

HRESULT LoftedRecompute::ReadVertexMaps() {
    const int n = args_.sectionCount;
    for (int m = 0; m < args_.mapCount; ++m) {
        IUnknown* object = args_.maps[m].object;
        std::vector<IUnknown*> points;
        HRESULT hr = pf::AskLoftMapPoints(object, points);
        if (FAILED(hr)) return Fail(kLoftErrorVertexMap, hr);
        if (int(points.size()) < n) {
            for (IUnknown* p : points)
                if (p) p->Release();
            TB_REPORT(E_INVALIDARG, "a vertex map has fewer points than sections", kFunction);
            return Fail(kLoftErrorVertexMap, E_INVALIDARG);
        }
        // A point whose object is no topology proxy (or none) stays
        // unresolved: the map is completed there like a map without it. A
        // proxy whose point cannot be read fails the map.
        LoftMapPoints map;
        bool ok = true;
        for (IUnknown* point : points) {
            tagGPosition p{};
            double tolerance = kMapPointTolerance;
            ComPtr<IJTopoProxy> proxy;
            const bool isProxy = point && SUCCEEDED(pf::ReachTopoProxy(point, proxy.ReleaseAndGetAddressOf()));
            if (isProxy && FAILED(JMGetPointFromProxy(point, &p, &tolerance))) ok = false;
            map.points.push_back(p);
            map.tolerances.push_back(tolerance);
            map.resolved.push_back(isProxy ? 1 : 0);
        }
        for (IUnknown* p : points)
            if (p) p->Release();
        if (!ok) {
            TB_REPORT(E_FAIL, "a point of a vertex map could not be read", kFunction);
            return Fail(kLoftErrorVertexMap, E_FAIL);
        }
        maps_.push_back(std::move(map));
    }
    return S_OK;
}

HRESULT LoftedRecompute::ReadCodes() {
    bool read = false;
    startClosure_ = TruncatedValue(args_.startClosure, &read);
    if (!read || !IsLoftClosureCode(startClosure_)) return Fail(kLoftErrorStartClosure);
    endClosure_ = TruncatedValue(args_.endClosure, &read);
    if (!read || !IsLoftClosureCode(endClosure_)) return Fail(kLoftErrorEndClosure);
    startCondition_ = TruncatedValue(args_.startCondition, &read);
    if (!read || !IsLoftEndConditionCode(startCondition_)) return Fail(kLoftErrorStartCondition);
    endCondition_ = TruncatedValue(args_.endCondition, &read);
    if (!read || !IsLoftEndConditionCode(endCondition_)) return Fail(kLoftErrorEndCondition);
    closed_ = startClosure_ == kClosurePeriodic || endClosure_ == kClosurePeriodic;
    if (FAILED(GenerateClampConditionMap(args_.startClampValueCount, args_.startClampEntityCount,
                                         args_.startClampEntities, args_.startClampValues, &startMagnitude_,
                                         &startClampMap_)))
        return Fail(kLoftErrorStartCondition);
    if (FAILED(GenerateClampConditionMap(args_.endClampValueCount, args_.endClampEntityCount, args_.endClampEntities,
                                         args_.endClampValues, &endMagnitude_, &endClampMap_)))
        return Fail(kLoftErrorEndCondition);
    if (type() == kTypeLoftBasedSurface) {
        // the guide conditions (44 when absent) and their clamp maps
        bool given = false;
        const int startGuide = TruncatedValue(args_.startGuideCondition, &given);
        if (given) startGuideCondition_ = startGuide;
        const int endGuide = TruncatedValue(args_.endGuideCondition, &given);
        if (given) endGuideCondition_ = endGuide;
        if (FAILED(GenerateClampConditionMap(args_.startGuideClampValueCount, args_.startGuideClampEntityCount,
                                             args_.startGuideClampEntities, args_.startGuideClampValues,
                                             &startGuideMagnitude_, &startGuideClampMap_)))
            return Fail(kLoftErrorStartCondition);
        if (FAILED(GenerateClampConditionMap(args_.endGuideClampValueCount, args_.endGuideClampEntityCount,
                                             args_.endGuideClampEntities, args_.endGuideClampValues,
                                             &endGuideMagnitude_, &endGuideClampMap_)))
            return Fail(kLoftErrorEndCondition);
    }
    return S_OK;
}

// The target: the first body of the owner (kind 4) for types that combine
// with one. An empty list means no target for a protrusion and a failure
// for a cutout, which has nothing to cut.
HRESULT LoftedRecompute::PrepareWork() {
    if (input1Typed_ && !IsLoftSurfaceType(type())) {
        std::vector<int> bodies;
        // A body of another part, or bodies that cannot be asked: no target.
        if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), 4, bodies))) return Fail(kFeatureErrorInput1);
        if (!bodies.empty()) target_ = bodies.front();
    }
    if (!target_ && args_.booleanFunction == GM_boolean_subtract) {
        TB_REPORT(E_FAIL, "a cutout needs a target body", kFunction);
        return Fail(kFeatureErrorInput1);
    }
    if (target_ && !IsLoftSurfaceType(type()))
        DeclareEffect(args_.booleanFunction == GM_boolean_subtract ? tb::frame::ResultEffect::RemovesMaterial
                                                                   : tb::frame::ResultEffect::AddsMaterial);
    if (target_ && (type() == kTypeLoftedCutout || type() == kTypeSweepCutout)) NoteFaceCountBefore(target_);
    // The table that names what is made from picked edges; without one the
    // picked edges of a section fail when they are entered.
    if (type() != kTypeLoftBasedSurface)
        QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), monikerTable_.ReleaseAndGetAddressOf());
    return S_OK;
}

// The section set: one named wire per section (a sheet at a capped end).
HRESULT LoftedRecompute::SetUpSections() {
    const int n = int(sections_.size());
    if (!set_.Init(n)) return Fail(kLoftErrorMemory);
    const bool solid = !IsLoftSurfaceType(type());
    // Picked section edges carry the tokens of the feature's moniker table,
    // in the name of the feature that owns them, while the sections are
    // copied from them: the faces lofted from the copies are named after them.
    if (type() != kTypeLoftBasedSurface)
        for (const LoftInput& in : sections_)
            if (in.kind == kKindEdgeSet &&
                FAILED(pickedTokens_.Attribute(monikerTable_.Get(), in.feature.Get(), in.domain.Get(), in.edges))) {
                TB_REPORT(E_FAIL, "the section edges could not be entered in the moniker table", kFunction);
                return Fail(kLoftErrorWire);
            }
    for (int i = 0; i < n; ++i) {
        LoftInput& in = sections_[size_t(i)];
        const bool capped = solid && !closed_ && (i == 0 || i == n - 1);
        if (in.kind == kKindProfile) {
            int wire = 0;
            if (FAILED(JMCreateAttributedWireCSFromProfile(in.object, feature_.Get(), &wire, false,
                                                           !SweepRoute() && type() != kTypeLoftBasedSurface)))
                return Fail(kLoftErrorWire);
            temporary_.bodies.push_back(wire);
            bool open = true;
            int a = 0, b = 0;
            int bodyType = 0;
            pf::BodyAskType(wire, &bodyType);
            if (bodyType == kLoftBodyWire && pf::WireIsOpen(wire, &open, &a, &b) == GM_ERR_OK && !open && capped) {
                // A closed end section caps the solid.
                if (int err = pf::BodyFillPlanarWire(wire)) {
                    kernelStatus_ = err;
                    return Fail(kLoftErrorSectionEdges);
                }
            }
            if (FAILED(set_[i]->SetCrossSection(wire, 1, version(), type()))) return Fail(kLoftErrorWire);
            // The profile's own plane, when it has one.
            HostPlaneRecord plane{};
            IJProfile* profile = nullptr;
            if (SUCCEEDED(pf::QueryAs(in.object, &profile))) {
                if (SUCCEEDED(pf::ReadProfilePlane(profile, &plane))) set_[i]->SetPlaneData(plane);
                profile->Release();
            }
            if (!set_[i]->pointSection && ChecksSectionsAgainstProfiles(type(), version(), SweepRoute()))
                if (HRESULT hr = CheckSectionAgainstProfile(in.object, nullptr, wire); FAILED(hr)) return hr;
            continue;
        }
        // Picked edges: the section is set from the edges themselves (a
        // closed loop of face edges gives the sheet of the faces it
        // encloses, which caps the solid; other edges a wire). The edges of
        // an end section first mark the faces a tangent end condition
        // follows.
        TAG_LIST edges;
        for (int e : in.edges) edges.Add(e);
        if (i == 0 || i == n - 1) {
            bool marked = false;
            if (FAILED(MarkEdgeFacesForTangency(&edges, &marked, &tangencyMarks_, int(version()))))
                return Fail(kLoftErrorTangencyMarks);
            tangentFacesMarked_ = tangentFacesMarked_ || marked;
            // An end that does not follow its faces may be lofted from a
            // wire of its edges instead: a point, an open chain, or a loop
            // that is no face boundary of one body.
            const int endCondition = i == 0 ? startCondition_ : endCondition_;
            if (OffersEndSectionAsWire(type(), version(), SweepRoute(), endCondition)) {
                bool want = false;
                int wire = 0;
                if (int err = DoWeWantToCreateWire(&edges, &want, &wire)) {
                    kernelStatus_ = err;
                    return Fail(kLoftErrorWire);
                }
                if (want && wire) {
                    temporary_.bodies.push_back(wire);
                    if (AttachesFaceToEndWire(version(), faceAttachment_))
                        if (int err = AttachRubberFace(&wire)) {
                            kernelStatus_ = err;
                            return Fail(kLoftErrorWire);
                        }
                    if (FAILED(set_[i]->SetCrossSection(wire, 0, version(), type()))) return Fail(kLoftErrorWire);
                    continue;
                }
            }
        }
        int curveBody = 0;
        if (HRESULT hr = MakeIntersectionCurveSection(i, &edges, &curveBody); FAILED(hr)) return hr;
        const HRESULT hr = set_[i]->SetCrossSection(&edges, version(), type(), 1);
        // The section holds copies of what it needs of the curve's body.
        pf::DeleteIfAlive(curveBody);
        if (FAILED(hr)) {
            TB_REPORT(hr, "the section could not be set from its edges", kFunction);
            return Fail(SectionEdgesError(hr));
        }
        // The section's copies keep their tokens; the edges lose theirs.
        DeleteEdgeTokens(edges);
        if (ChecksSectionsAgainstProfiles(type(), version(), SweepRoute()))
            if (HRESULT hr = CheckSectionAgainstProfile(nullptr, &edges, set_[i]->workingBody); FAILED(hr))
                return hr;
    }
    set_.closed = closed_ ? 1 : 0;
    // Sections all open or all closed.
    int closedCount = 0, pointCount = 0;
    for (int i = 0; i < n; ++i) {
        closedCount += set_[i]->pointSection ? 0 : set_[i]->closed;
        pointCount += set_[i]->pointSection;
    }
    if (closedCount != 0 && closedCount + pointCount != n) {
        const bool openToClosed = n == 2 || set_[1]->closed;
        if (!openToClosed) return MatchingFailed("sections neither all open nor all closed, and not open to closed");
        set_.openToClosed = 1;
    }
    return S_OK;
}

// Edges of an intersection curve (they lie on no face, or enclose none)
// become the boundary of a section body made from the curve's operands: the
// operand sheet trimmed to the curve, or a wire of the curve. The body
// comes back for the caller to delete once the section is set. An end
// section whose body cannot be made keeps its own edges.
HRESULT LoftedRecompute::MakeIntersectionCurveSection(int i, TAG_LIST* edges, int* body) {
    *body = 0;
    const bool onFaces = JMAreEdgesOnFaces(edges) != 0;
    HRESULT enclosed = kSideEnclosesNothing;
    bool singleClosedEdge = false;
    if (onFaces) {
        TAG_LIST faces, loop(*edges);
        enclosed = JMGetFacesInsideEdgeList(&loop, &faces, &singleClosedEdge, int(version()), int(type()), false);
    }
    if (!UsesIntersectionCurve(type(), onFaces, enclosed, singleClosedEdge)) return S_OK;
    TAG_LIST boundary;
    const HRESULT hr = JMCreateBodyWithFacesFromIntersectionCurve(
        &curveData_[size_t(i)], edges, version() != 0, body, &boundary, enclosed == kSideEnclosesNothing, version(),
        int(type()), true, true);
    if (FAILED(hr)) {
        pf::DeleteIfAlive(*body);
        *body = 0;
        if (i == 0 || i == int(sections_.size()) - 1) return S_OK;
        TB_REPORT(hr, "the section of an intersection curve could not be made", kFunction);
        return Fail(CurveSectionError(hr));
    }
    // The curve body's edges took the tokens over.
    DeleteEdgeTokens(*edges);
    *edges = boundary;
    return S_OK;
}

// A section wire against its profile (a profile input, or the section's
// edges): the wire must have a vertex where the profile starts.
HRESULT LoftedRecompute::CheckSectionAgainstProfile(IUnknown* profile, TAG_LIST* edges, int wire) {
    int error = 0;
    if (SUCCEEDED(JMCheckSectionWireAgainstProfile(int(type()), profile, edges, wire, nullptr, &error, false)))
        return S_OK;
    return Fail(error);
}

// A section or guide input as a wire without names: a profile's elements
// (its plane read when asked), or copies of picked edges.
HRESULT LoftedRecompute::MakeInputWire(const LoftInput& in, int* wire, HostPlaneRecord* plane) {
    *wire = 0;
    if (in.kind == kKindProfile) {
        IJProfile* profile = nullptr;
        bool point = false;
        if (SUCCEEDED(pf::QueryAs(in.object, &profile))) {
            *wire = JMCreateUnattributedWireBodyFromProfile(profile, true, &point);
            if (plane && *wire && FAILED(pf::ReadProfilePlane(profile, plane))) *plane = HostPlaneRecord{};
            profile->Release();
        }
    } else {
        TAG_LIST edges;
        for (int e : in.edges) edges.Add(e);
        if (FAILED(QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, wire, false, false, false, nullptr, nullptr,
                                       false, false)))
            *wire = 0;
    }
    if (!*wire) return Fail(kLoftErrorWire);
    temporary_.bodies.push_back(*wire);
    return S_OK;
}

// One section along one guide: the section swept along the guide gives its
// copies at the guide's ends as further sections (one when the section lies
// at an end, two when it lies inside), in the order along the guide; the
// first vertex map gets their vertices beside its own point.
HRESULT LoftedRecompute::SetUpOneSectionRoute() {
    int guide = 0, section = 0;
    HostPlaneRecord plane{};
    if (HRESULT hr = MakeInputWire(guides_.front(), &guide, nullptr); FAILED(hr)) return hr;
    const LoftInput& given = sections_.front();
    if (HRESULT hr = MakeInputWire(given, &section, &plane); FAILED(hr)) return hr;
    int bodyType = 0;
    if (int err = pf::BodyAskType(section, &bodyType)) {
        kernelStatus_ = err;
        return Fail(kLoftErrorWire);
    }
    if (bodyType == kLoftBodyMinimum) {
        kernelStatus_ = GM_sweep_status_bad_path;
        TB_KERNEL_REPORT(kernelStatus_, "one section along a guide cannot be a point", kFunction);
        return Fail(kLoftErrorPointSection);
    }
    ExtraSectionPlane sectionPlane{};
    const bool hasPlane = given.kind == kKindProfile;
    if (hasPlane) {
        sectionPlane.origin = tagGPosition{plane.origin[0], plane.origin[1], plane.origin[2]};
        sectionPlane.normal = tagGUnitVector{plane.normal[0], plane.normal[1], plane.normal[2]};
    }
    // The first map's point as a vertex for the sweep to carry along (a
    // map whose point was not read gives none: the route goes on without).
    if (!maps_.empty() && (maps_[0].resolved.empty() || !maps_[0].resolved[0])) maps_.clear();
    int mapVertex = 0;
    if (!maps_.empty()) {
        int point = 0, body = 0;
        std::vector<int> vertices;
        if (pf::PointCreate(maps_[0].points[0], &point) || pf::PointMakeMinimumBody(point, &body))
            return Fail(kLoftErrorVertexMap);
        temporary_.bodies.push_back(body);
        if (pf::BodyAskVertices(body, vertices) || vertices.size() != 1) return Fail(kLoftErrorVertexMap);
        mapVertex = vertices.front();
    }
    unsigned char guideClosed = 0, guideTouches = 1, sectionRefused = 0;
    std::vector<ExtraSectionRecord> extra;
    const int status =
        QXCreateExtraSectionsSmartlyFor1x1(section, guide, hasPlane ? &sectionPlane : nullptr, version(), name_.c_str(),
                                           &guideClosed, &guideTouches, &sectionRefused, mapVertex, nullptr, &extra);
    for (const ExtraSectionRecord& r : extra) temporary_.bodies.push_back(r.wire);
    if (status) {
        kernelStatus_ = status;
        if (int e = ExtraSectionError(status)) featureError_ = e;
        return E_FAIL;
    }
    if (guideClosed) return Fail(kLoftErrorGuideClosed);
    if (!guideTouches) return Fail(kLoftErrorGuideMissesOneSection);
    if (sectionRefused) return Fail(kLoftErrorSectionRefused);
    if (extra.empty() || extra.size() > 2) return Fail(kLoftErrorWire);

    const int n = 1 + int(extra.size());
    if (!set_.Init(n)) return Fail(kLoftErrorMemory);
    if (FAILED(set_[0]->SetCrossSection(extra[0].wire, 1, version(), type()))) return Fail(kLoftErrorWire);
    if (given.kind == kKindProfile) {
        if (FAILED(set_[1]->SetCrossSection(section, 1, version(), type()))) return Fail(kLoftErrorWire);
    } else {
        TAG_LIST edges;
        for (int e : given.edges) edges.Add(e);
        constexpr unsigned long kAll = 0xFFFFFFFFul;
        if (FAILED(set_[1]->SetCrossSection(&edges, kAll, kAll, 1))) return Fail(kLoftErrorSectionEdges);
    }
    if (extra.size() == 2 && FAILED(set_[2]->SetCrossSection(extra[1].wire, 1, version(), type())))
        return Fail(kLoftErrorWire);
    // The first map: the extra sections' vertices around its own point; the
    // other maps know no point on the extra sections and are not used.
    if (!maps_.empty()) {
        maps_.resize(1);
        LoftMapPoints& map = maps_[0];
        std::vector<tagGPosition> points(static_cast<size_t>(n));
        points[1] = map.points[0];
        for (size_t k = 0; k < extra.size(); ++k) {
            if (!extra[k].vertex || pf::VertexPosition(extra[k].vertex, &points[k == 0 ? 0 : 2]))
                return MatchingFailed("the extra sections' vertices are missing from the first map");
        }
        map.points = std::move(points);
        map.tolerances.assign(size_t(n), map.tolerances.empty() ? kMapPointTolerance : map.tolerances[0]);
        map.resolved.assign(size_t(n), 1);
    }
    set_.closed = 0;
    return S_OK;
}

// The marks and records of the two end sections for the names of a
// loft-based surface; a point end takes the other end's records.
HRESULT LoftedRecompute::WriteUnisurfTracking(const GM_BODY_vertex_matches_t& matches) {
    const int n = int(set_.GetCount());
    const bool useMatches = matches.n_matches > 0;
    JMLoftCrossSection* first = set_[0];
    JMLoftCrossSection* last = set_[n - 1];
    if (!first->pointSection && JMSetUnisurfTrackingAttributes(0, first, useMatches, &matches, &unisurfFirst_))
        return Fail(kLoftErrorNaming);
    if (!last->pointSection && JMSetUnisurfTrackingAttributes(n - 1, last, useMatches, &matches, &unisurfLast_))
        return Fail(kLoftErrorNaming);
    if (first->pointSection) unisurfFirst_ = unisurfLast_;
    if (last->pointSection) unisurfLast_ = unisurfFirst_;
    return S_OK;
}

// Names of a loft-based surface, independent of the kernel's order.
HRESULT LoftedRecompute::NameUnisurfBody(int body, const GM_BODY_make_lofted_body_r_t& result) {
    const int n = int(set_.GetCount());
    JMLoftCrossSection* first = set_[0];
    JMLoftCrossSection* last = set_[n - 1];
    const bool open = !first->pointSection ? !first->closed : !last->closed;
    const int status = JMCreateMonikerAttributesForUnisurf(
        domain_.Get(), featureId_, version(), body, result.n_tracks, result.tracks, &unisurfFirst_,
        first->GetWorkingBody(), first, &unisurfLast_, last->GetWorkingBody(), last, open, false);
    if (status && !beyondGuide_) {
        kernelStatus_ = status;
        return Fail(kLoftErrorNaming);
    }
    pf::TopolDeleteRedundant(body);
    // Every face must carry a name of its own, one that resolves.
    pf::NameFault fault = pf::NameFault::None;
    const HRESULT checked = pf::CheckBodyNames(domain_.Get(), body, &fault);
    if ((FAILED(checked) || fault != pf::NameFault::None) && !beyondGuide_) {
        TB_REPORT(FAILED(checked) ? checked : E_FAIL, "the loft-based surface's names do not tell its faces apart",
                  kFunction);
        return Fail(kLoftErrorNaming);
    }
    if (ValidatesLoftBody(type(), version())) {
        int invalid = 0;
        if (int err = pf::ValidateBody(body, &invalid)) {
            kernelStatus_ = err;
            TB_KERNEL_REPORT(err, "the loft-based surface could not be validated", kFunction);
            return E_FAIL;
        }
        if (invalid) {
            TB_REPORT(E_FAIL, "the loft-based surface is not a valid body", kFunction);
            return Fail(invalid);
        }
    }
    return S_OK;
}

// Orientation and vertex maps: the sections are turned to face along the
// spine; every map point becomes a vertex (a point body's) that the set
// finds or imprints on its section, the first map fixing the start
// vertices; open sections get the maps through their ends.
HRESULT LoftedRecompute::LoadVertexMaps() {
    const int n = int(set_.GetCount());
    // A spine that cannot align the sections is dropped once for the one
    // fitted through their planes.
    bool aligned = n < 2 || set_.AlignDirections(false);
    if (!aligned && set_.spine) {
        set_.DeleteSpine();
        aligned = set_.AlignDirections(false);
    }
    if (!aligned) {
        TB_REPORT(E_FAIL, "the sections could not be aligned along the loft", kFunction);
        return Fail(kLoftErrorAlignment);
    }
    // every map point of a section that is not a point itself
    std::vector<std::vector<TAG_LIST>> lists(maps_.size());
    std::vector<TAG_LIST*> mapLists;
    std::vector<int> resolved(static_cast<size_t>(n)), counts(maps_.size(), n);
    for (int i = 0; i < n; ++i) resolved[size_t(i)] = set_[i]->pointSection ? 0 : 1;
    std::vector<tagGPosition*> positions;
    std::vector<int*> flags;
    std::vector<double*> precisions;
    std::vector<std::vector<int>> mapResolved(maps_.size());
    for (size_t m = 0; m < maps_.size(); ++m) {
        lists[m].resize(size_t(n));
        mapLists.push_back(lists[m].data());
        positions.push_back(maps_[m].points.data());
        // a point is made where the section is no point and the map's point was read
        mapResolved[m] = resolved;
        for (size_t i = 0; i < mapResolved[m].size() && i < maps_[m].resolved.size(); ++i)
            mapResolved[m][i] = mapResolved[m][i] && maps_[m].resolved[i];
        flags.push_back(mapResolved[m].data());
        precisions.push_back(maps_[m].tolerances.data());
    }
    TAG_LIST pointBodies;
    const HRESULT made = JMCreateVertexMapPointBodies(int(maps_.size()), counts.data(), positions.data(), flags.data(),
                                                      mapLists.data(), &pointBodies, precisions.data());
    for (int k = 0; k < pointBodies.Count(); ++k) temporary_.bodies.push_back(pointBodies[k]);
    if (FAILED(made)) return Fail(kLoftErrorVertexMap);
    if (!mapLists.empty() && FAILED(set_.LoadVertexMaps(int(mapLists.size()), mapLists.data())))
        return MatchingFailed("the vertex maps could not be loaded");
    // The first section that is not a point decides whether the sections
    // are open.
    JMLoftCrossSection* first = set_[0];
    if (first && first->pointSection && n > 1) first = set_[1];
    endMapsUsed_ = first && !first->closed && !set_.openToClosed;
    if (endMapsUsed_ && FAILED(set_.CreateEndVertexMapForOpenWires()))
        return MatchingFailed("the end vertex maps of the open sections could not be made");
    ForgetReadOnlyArrays();
    return S_OK;
}

using tb::frame::DotProduct;
using tb::frame::ScalarTimesVector;
using tb::frame::VectorDifference;
using tb::frame::VectorLength;
using tb::frame::VectorSum;

namespace {

// The vertices of a closed section from its origin, relative to their mean.
bool OrderedAroundCentre(JMLoftCrossSection& s, std::vector<int>& vertices, std::vector<tagGVector>& offsets) {
    int count = 0;
    int* ordered = nullptr;
    const HRESULT hr = s.GetOrderedVertices(&count, &ordered);
    vertices.assign(ordered, ordered + (SUCCEEDED(hr) && ordered ? count : 0));
    if (ordered) pf::MemoryFree(ordered);
    if (vertices.empty()) return false;
    std::vector<tagGPosition> at(vertices.size());
    tagGVector centre{0, 0, 0};
    for (size_t k = 0; k < vertices.size(); ++k) {
        if (pf::VertexPosition(vertices[k], &at[k])) return false;
        centre = VectorSum(centre, McMakeVector(at[k].x, at[k].y, at[k].z));
    }
    centre = ScalarTimesVector(1.0 / double(vertices.size()), centre);
    offsets.clear();
    for (const tagGPosition& p : at) offsets.push_back(VectorDifference(McMakeVector(p.x, p.y, p.z), centre));
    return true;
}

}  // namespace

// Without a vertex map each closed section starts at the vertex that lies,
// seen from its centre, where the previous section's start lies: with as
// many vertices the turn of the walk that best follows the previous
// section's corners, else the vertex in the previous start's direction. How
// a profile was drawn (its start corner or direction) does not twist the
// loft.
void LoftedRecompute::MatchStartsByGeometry() {
    const int n = int(set_.GetCount());
    for (int i = 1; i < n; ++i) {
        JMLoftCrossSection* prev = set_[i - 1];
        JMLoftCrossSection* cur = set_[i];
        if (!prev || !cur || prev->pointSection || cur->pointSection || !prev->closed || !cur->closed) continue;
        std::vector<int> pv, cv;
        std::vector<tagGVector> po, co;
        if (!OrderedAroundCentre(*prev, pv, po) || !OrderedAroundCentre(*cur, cv, co) || cv.size() < 2) continue;
        size_t best = 0;
        double bestScore = -HUGE_VAL;
        for (size_t shift = 0; shift < cv.size(); ++shift) {
            double score = 0;
            if (pv.size() == cv.size()) {
                for (size_t k = 0; k < pv.size(); ++k) score += DotProduct(po[k], co[(k + shift) % cv.size()]);
            } else {
                const double length = VectorLength(co[shift]);
                score = length > 0 ? DotProduct(po[0], co[shift]) / length : -HUGE_VAL;
            }
            if (score > bestScore * (1 + 1e-12) + 1e-12) {
                bestScore = score;
                best = shift;
            }
        }
        if (best == 0) continue;
        if (cur->SetStartVertex(cv[best], true)) cur->MakeFlowOutOfOrigin();
    }
}

// A one-edge closed section (a circle drawn as one arc) has no corner of
// its own, only the seam where it happened to be drawn from. Beside sections
// with corners its start is moved to where theirs lie, seen from its centre
// (turned with them along the loft), so that how the circle was drawn does
// not twist the loft.
HRESULT LoftedRecompute::PlacePeriodicStarts(LoftVertexMap& starts) {
    const int n = int(set_.GetCount());
    bool cornered = false;
    for (int i = 0; i < n; ++i)
        if (set_[i] && !set_[i]->singlePeriodicEdge && !set_[i]->pointSection) cornered = true;
    if (!cornered) return S_OK;
    // a circle drawn as one arc (its ring edge is made again from the new
    // start, so it stays one edge)
    auto oneCircle = [](JMLoftCrossSection& s) {
        std::vector<int> edges;
        int curve = 0, cls = 0;
        return !pf::BodyAskEdges(s.GetWorkingBody(), edges) && edges.size() == 1 &&
               !pf::EdgeAskCurve(edges[0], &curve) && !pf::AskClass(curve, &cls) && cls == GM_CLASS_circle;
    };
    std::vector<int> periodic;
    for (int i = 0; i < n; ++i)
        if (set_[i] && set_[i]->singlePeriodicEdge && !set_[i]->pointSection && set_[i]->closed &&
            oneCircle(*set_[i])) {
            periodic.push_back(i);
            starts[size_t(i)] = 0;
        }
    for (int i : periodic) {
        if (!set_.PlaceMappedVertex(i, starts.data(), false, false) || !starts[size_t(i)]) return E_FAIL;
        JMLoftCrossSection& s = *set_[i];
        {
            // the ring was made again from its new vertex: its fin and chain anew
            std::vector<int> edges;
            if (pf::BodyAskEdges(s.GetWorkingBody(), edges) || edges.size() != 1) return E_FAIL;
            int fin = 0;
            if (!pf::EdgeAskFirstFin(edges[0], &fin) && fin) s.startFin = fin;
            s.orderedEdges.Destroy();
            s.orderedEdges.Add(edges[0]);
            if (s.orderedFinCache) pf::MemoryFree(s.orderedFinCache);
            s.orderedFinCache = nullptr;
        }
        if (!s.SetStartVertex(starts[size_t(i)], true)) return E_FAIL;
        s.MakeFlowOutOfOrigin();
    }
    return S_OK;
}

// Wire matching: every section gets as many edges between two consecutive
// maps as the others. Without a map the sections' start vertices, chosen by
// their geometry, are the first one.
HRESULT LoftedRecompute::MatchSections() {
    const int n = int(set_.GetCount());
    if (set_.vertexMaps.empty()) {
        MatchStartsByGeometry();
        LoftVertexMap starts(size_t(set_.MapSlots()), 0);
        for (int i = 0; i < n; ++i) starts[size_t(i)] = set_[i]->GetWorkingOrigin();
        if (!SweepRoute() && FAILED(PlacePeriodicStarts(starts)))
            return MatchingFailed("the starts of the one-edge sections could not be placed");
        if (set_.closed) starts[size_t(n)] = starts[0];
        set_.vertexMaps.push_back(std::move(starts));
    } else {
        // A section whose point of the first map was left unplaced starts
        // where it starts.
        LoftVertexMap& first = set_.vertexMaps.front();
        for (int i = 0; i < n && size_t(i) < first.size(); ++i)
            if (!first[size_t(i)] && !set_[i]->pointSection) first[size_t(i)] = set_[i]->GetWorkingOrigin();
        if (set_.closed && first.size() > size_t(n) && !first[size_t(n)]) first[size_t(n)] = first[0];
        if (!SweepRoute() && set_.PlaceFirstMapOnPeriodicSections() != 0)
            return MatchingFailed("the first vertex map could not be placed on the periodic sections");
    }
    if (FAILED(set_.MatchSectionWires(version() != 0))) return MatchingFailed("the section wires could not be matched");
    if (!SweepRoute()) {
        // An open section next to a closed one takes the maps' vertices on
        // the side of their neighbours; then every section without a vertex
        // for a map is split like its reference section (a one-edge circle
        // against a polygon).
        if (FAILED(set_.GenerateVertexMapsForOpenToClosed()))
            return MatchingFailed("the vertex maps of the open-to-closed loft could not be made");
        if (FAILED(set_.FillVertexMapsAlongSections(LoftCompatibilityFlag(type(), version()))))
            return MatchingFailed("the vertex maps could not be completed along the sections");
    }
    ForgetReadOnlyArrays();
    return S_OK;
}

// The set's read-only arrays (bodies and origins, new[] arrays) are built
// again on their next use: the sections changed.
void LoftedRecompute::ForgetReadOnlyArrays() {
    delete[] set_.readOnlyBodies;
    set_.readOnlyBodies = nullptr;
    delete[] set_.readOnlyOrigins;
    set_.readOnlyOrigins = nullptr;
}

// End conditions: the start on the first section, the end on the last one
// unless the loft is closed; each only when its magnitude is not zero.
HRESULT LoftedRecompute::ApplyEndConditions(GM_BODY_make_lofted_body_o_t* options) {
    // Vertices where another section touches an end section stay free.
    const int n = int(set_.GetCount());
    std::vector<int> bodies(size_t(std::max(n, 0)), 0);
    for (int i = 0; i < n; ++i) bodies[size_t(i)] = set_[i]->GetWorkingBody();
    for (bool atStart : {true, false}) {
        if (int err = JMCollectTouchingSectionVertices(n, bodies.data(), atStart,
                                                       atStart ? &startVertices_ : &endVertices_)) {
            kernelStatus_ = err;
            return Fail(atStart ? kLoftErrorStartCondition : kLoftErrorEndCondition);
        }
    }
    if (EndConditionApplies(startMagnitude_))
        if (FAILED(ApplyLoftEndCondition(startCondition_, startMagnitude_, &startClampMap_, true, set_, version(),
                                         &startVertices_, &options->start, &startArrays_, &featureError_,
                                         &kernelStatus_)))
            return E_FAIL;
    if (!closed_ && EndConditionApplies(endMagnitude_))
        if (FAILED(ApplyLoftEndCondition(endCondition_, endMagnitude_, &endClampMap_, false, set_, version(),
                                         &endVertices_, &options->end, &endArrays_, &featureError_, &kernelStatus_)))
            return E_FAIL;
    return S_OK;
}

// Guides off the sweep route: one wire per guide, tangent continuous, meeting
// every section; the touching points imprinted on both.
HRESULT LoftedRecompute::MakeGuides(GM_BODY_make_lofted_body_o_t* options,
                                    std::vector<std::vector<int>>& guideVertices) {
    const int n = int(set_.GetCount());
    const double imprintTolerance = GuideImprintTolerance(version());
    double largestGap = 1e-6;
    std::vector<std::vector<int>> sectionVertices;  // per guide, its vertex on each section
    // The loft-based surface makes its guide wires with their clamp records.
    std::vector<int> madeWires(guides_.size(), 0);
    if (type() == kTypeLoftBasedSurface && !guides_.empty()) {
        std::vector<LoftGuideInput> inputs(guides_.size());
        for (size_t k = 0; k < guides_.size(); ++k) {
            inputs[k].kind = guides_[k].kind;
            inputs[k].profile = guides_[k].object;
            for (int e : guides_[k].edges) inputs[k].edges.Add(e);
        }
        std::vector<int> first, last;
        if (endMapsUsed_) set_.CopyEndVertexMaps(&first, &last);
        TAG_LIST startList, endList;
        for (int v : first)
            if (v) startList.Add(v);
        for (int v : last)
            if (v) endList.Add(v);
        const int st = GenerateGuideClampInformation(endMapsUsed_, int(inputs.size()), madeWires.data(),
                                                     inputs.data(), &startList, &endList, startGuideCondition_,
                                                     endGuideCondition_, startGuideMagnitude_, endGuideMagnitude_,
                                                     domain_.Get(), featureId_, &guideClamps_);
        for (int w : madeWires)
            if (w) temporary_.bodies.push_back(w);
        if (st) {
            kernelStatus_ = st;
            return E_FAIL;
        }
    }
    for (size_t gi = 0; gi < guides_.size(); ++gi) {
        const LoftInput& g = guides_[gi];
        int wire = madeWires[gi];
        if (wire) {
            // made with its clamp records above
        } else if (g.kind == kKindProfile) {
            bool point = false;
            IJProfile* profile = nullptr;
            if (SUCCEEDED(pf::QueryAs(g.object, &profile))) {
                wire = JMCreateUnattributedWireBodyFromProfile(profile, false, &point);
                profile->Release();
            }
            if (!wire) return Fail(kLoftErrorWire);
        } else {
            TAG_LIST edges;
            for (int e : g.edges) edges.Add(e);
            if (FAILED(QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, &wire, false, false, false, nullptr,
                                           nullptr, false, false))) {
                kernelStatus_ = kFeatureErrorGeneric;
                return E_FAIL;
            }
        }
        if (!madeWires[gi]) temporary_.bodies.push_back(wire);
        guideWires_.push_back(wire);
        // The loft-based surface's guides are checked once they are splines.
        if (type() != kTypeLoftBasedSurface)
            if (HRESULT hr = CheckGuideTangency(gi); FAILED(hr)) return hr;
        std::vector<int> vertices(size_t(n + 1), 0), onSections(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            JMLoftCrossSection* s = set_[i];
            tagGPosition touch{};
            double gap = 0.0;
            if (!JMDoesLoftGuideWireIntersectGivenCrossSectionWire(wire, s->GetWorkingBody(), s->pointSection, &touch,
                                                                   &gap, false))
                return Fail(kLoftErrorGuideMissesSection);
            largestGap = std::max(largestGap, gap);
            int onSection = 0, onGuide = 0;
            bool found = false;
            double t1 = imprintTolerance, t2 = imprintTolerance;
            if (s->pointSection) {
                onSection = s->GetWorkingOrigin();
            } else if (GetOrImprintVertexOnBody(s->GetWorkingBody(), touch, &onSection, true, &found, &t1) ||
                       !onSection) {
                return Fail(kLoftErrorGuideMissesSection);
            }
            if (GetOrImprintVertexOnBody(wire, touch, &onGuide, true, &found, &t2) || !onGuide)
                return Fail(kLoftErrorGuideMissesSection);
            vertices[size_t(i)] = onGuide;
            onSections[size_t(i)] = onSection;
            if (i == 0) startVertices_.Add(onSection);
            if (i == n - 1) endVertices_.Add(onSection);
        }
        if (closed_) vertices[size_t(n)] = vertices[0];
        guideVertices.push_back(std::move(vertices));
        sectionVertices.push_back(std::move(onSections));
    }
    // An open loft's guides run from the first section to the last and end
    // there, unless the option keeps them whole.
    if (!closed_ && !guideWires_.empty()) {
        std::vector<int*> arrays;
        for (auto& v : guideVertices) arrays.push_back(v.data());
        if (int st = OrientAndTrimGuideCurves(&set_, int(guideWires_.size()), guideWires_.data(), arrays.data(),
                                              !beyondGuide_)) {
            kernelStatus_ = st;
            return E_FAIL;
        }
        ReplaceLostClampEdges(&guideClamps_, guideWires_.data());
    }
    guideClamps_.Store(options);
    // The guides' section vertices become vertex maps: the wires are matched
    // so that every guide runs through one corner column of the loft.
    if (!sectionVertices.empty()) {
        const int slots = set_.MapSlots();
        std::vector<int*> maps;
        for (const auto& onSections : sectionVertices) {
            int* m = new int[size_t(slots)]();
            for (int i = 0; i < n; ++i) m[i] = onSections[size_t(i)];
            if (set_.closed) m[n] = m[0];
            maps.push_back(m);
        }
        int** entries = maps.data();
        const long hr = set_.AddVertexMaps(int(maps.size()), &entries, false);
        for (int* m : maps) delete[] m;
        if (FAILED(hr)) return Fail(kLoftErrorMatching);
    }
    if (!guideWires_.empty()) {
        options->n_guides = int(guideWires_.size());
        options->guides = guideWires_.data();
        options->guide_method = LoftGuideMethod(version(), int(guideWires_.size()));
    }
    options->tolerance = LoftOptionTolerance(version(), largestGap);
    // Fresh section vertices: the read-only arrays are built again.
    ForgetReadOnlyArrays();
    return S_OK;
}

std::vector<int*> LoftedRecompute::Rows(std::vector<std::vector<int>>& arrays) {
    std::vector<int*> rows;
    for (auto& a : arrays) rows.push_back(a.data());
    return rows;
}

// Sweep route: one wire per path input (the first is the sweep path, the
// others steer it), each tangent continuous; every path gets a vertex where
// each section's plane meets it, and the sweep path becomes the spine along
// which the sections are aligned.
// Guide gi must be tangent continuous within the guide tolerance; else its
// edges are the failing entities and the feature fails with 195.
HRESULT LoftedRecompute::CheckGuideTangency(size_t gi) {
    if (IsWireTangentContinuous(guideWires_[gi], GuideTangencyTolerance(type(), version()))) return S_OK;
    if (gi < guides_.size())
        for (int e : guides_[gi].edges) failingEntities_.Add(e);
    kernelStatus_ = kFeatureErrorGeneric;
    return Fail(kLoftErrorGuideNotTangent);
}

// The guides once the set is finished: the loft-based surface's become one
// spline each (but at version 21), then every guide is checked again.
HRESULT LoftedRecompute::FinishGuides() {
    if (type() == kTypeLoftBasedSurface && version() != kGuideSplineSkipVersion)
        if (int st = ConvertGuideWireGeometriesToSplines(int(guideWires_.size()), guideWires_.data(),
                                                         GUserText(name_.c_str()))) {
            kernelStatus_ = st;
            return E_FAIL;
        }
    for (size_t gi = 0; gi < guideWires_.size(); ++gi)
        if (HRESULT hr = CheckGuideTangency(gi); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT LoftedRecompute::MakeSweepPaths(std::vector<std::vector<int>>& pathVertices) {
    bool allClosed = !guides_.empty();
    for (size_t gi = 0; gi < guides_.size(); ++gi) {
        const LoftInput& g = guides_[gi];
        int wire = 0;
        if (g.kind == kKindProfile) {
            if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), g.object, feature_.Get(), &wire)) || !wire)
                return Fail(kLoftErrorWire);
        } else {
            // Picked path edges carry the moniker table's tokens, in the name
            // of the feature that owns them, while the path wire is copied
            // from them: the swept body is named after the wire's copies.
            if (FAILED(pickedTokens_.Attribute(monikerTable_.Get(), g.feature.Get(), g.domain.Get(), g.edges))) {
                TB_REPORT(E_FAIL, "the path edges could not be entered in the moniker table", kFunction);
                return Fail(kLoftErrorWire);
            }
            TAG_LIST edges;
            for (int e : g.edges) edges.Add(e);
            if (FAILED(QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, &wire, false, false, false, nullptr,
                                           nullptr, true, false)) ||
                !wire)
                return Fail(kLoftErrorWire);
            // The wire's copies keep their tokens; the part's edges lose
            // theirs before the boolean can carry them into the result.
            TAG_LIST picked;
            for (int e : g.edges) picked.Add(e);
            DeleteEdgeTokens(picked);
        }
        temporary_.bodies.push_back(wire);
        guideWires_.push_back(wire);
        // A path must start where its profile does, whatever the type.
        TAG_LIST pathEdges;
        for (int e : g.edges) pathEdges.Add(e);
        int error = 0;
        if (FAILED(JMCheckSectionWireAgainstProfile(int(type()), g.kind == kKindProfile ? g.object : nullptr,
                                                    &pathEdges, wire, nullptr, &error, true)))
            return Fail(error);
        bool open = true;
        int end1 = 0, end2 = 0;
        if (int err = pf::WireIsOpen(wire, &open, &end1, &end2)) {
            kernelStatus_ = err;
            return Fail(kLoftErrorWire);
        }
        allClosed = allClosed && !open;
        if (!IsWireTangentContinuous(wire, SweepPathTangencyTolerance(int(gi)))) {
            for (int e : g.edges) failingEntities_.Add(e);
            if (const int error = SweepPathTangencyError(int(gi))) {
                TB_REPORT(E_FAIL, "a sweep path is not tangent continuous", kFunction);
                kernelStatus_ = kFeatureErrorGeneric;
                return Fail(error);
            }
        }
    }
    if (allClosed) {
        closed_ = true;
        set_.closed = 1;
    }
    const int n = int(set_.GetCount());
    if (n == 1 && guideWires_.size() > 1 &&
        FAILED(OrientGuidesFor1SectionCase(featureType_, version_, &set_, int(guideWires_.size()), guideWires_.data())))
        return Fail(kLoftErrorMatching);
    for (int wire : guideWires_) {
        std::vector<int> vertices;
        if (int err = pf::BodyAskVertices(wire, vertices)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        pathVertices.emplace_back(size_t(n) + vertices.size() + (closed_ ? 1 : 0), 0);
    }
    if (HRESULT hr = FindSweepPathVertices(kSweepPathTolerance, pathVertices); FAILED(hr)) return hr;
    std::vector<int*> rows = Rows(pathVertices);
    if (int st = OrientAndTrimGuideCurves(&set_, int(guideWires_.size()), guideWires_.data(), rows.data(), false)) {
        kernelStatus_ = st;
        return E_FAIL;
    }
    if (!spineFromPathVertices_) {
        set_.SetSpineFromPath(guideWires_.front());
        set_.ValidatePathFlowOutOfFirstCrossSection();
        for (int i = 0; i < n; ++i) {
            tagGVector tangent{};
            if (!set_.GetSpineTangentAtSection(i, &tangent, nullptr)) {
                set_.DeleteSpine();
                break;
            }
        }
    }
    return S_OK;
}

// The vertex of every path on every section's plane (imprinted where the
// path has none); a closed set repeats the first section's.
HRESULT LoftedRecompute::FindSweepPathVertices(double tolerance, std::vector<std::vector<int>>& pathVertices) {
    std::vector<int*> rows = Rows(pathVertices);
    bool ranged = false;
    if (int st = JMGetSweepPathVertices(tolerance, int(guideWires_.size()), guideWires_.data(), &set_, rows.data(),
                                        &imprintedPathVertices_, &ranged)) {
        TB_KERNEL_REPORT(st, "the sweep paths' vertices on the sections", kFunction);
        kernelStatus_ = st;
        return Fail(kLoftErrorGuideMissesSection);
    }
    spineFromPathVertices_ = ranged;
    const int n = int(set_.GetCount());
    for (auto& row : pathVertices) {
        for (int i = 0; i < n; ++i)
            if (!row[size_t(i)]) {
                TB_REPORT(E_FAIL, "a sweep path does not meet a section's plane", kFunction);
                return Fail(kLoftErrorGuideMissesSection);
            }
        if (closed_) row[size_t(n)] = row[0];
    }
    return S_OK;
}

// An open sweep runs from the first section to the last: the paths are
// oriented that way and trimmed there (unless the option keeps them whole),
// and their vertices are found again on what is left.
HRESULT LoftedRecompute::TrimSweepPaths(GM_BODY_make_lofted_body_o_t* options,
                                        std::vector<std::vector<int>>& pathVertices) {
    if (!closed_) {
        std::vector<int*> rows = Rows(pathVertices);
        if (int st = OrientAndTrimGuideCurves(&set_, int(guideWires_.size()), guideWires_.data(), rows.data(),
                                              !beyondGuide_)) {
            kernelStatus_ = st;
            return E_FAIL;
        }
        for (auto& row : pathVertices) std::fill(row.begin(), row.end(), 0);
        TAG_LIST kept;
        for (int k = 0; k < imprintedPathVertices_.Count(); ++k)
            if (pf::IsEntity(imprintedPathVertices_[k])) kept.Add(imprintedPathVertices_[k]);
        imprintedPathVertices_ = kept;
        if (HRESULT hr = FindSweepPathVertices(options->tolerance, pathVertices); FAILED(hr)) return hr;
    }
    options->n_guides = int(guideWires_.size());
    options->guides = guideWires_.data();
    return S_OK;
}

HRESULT LoftedRecompute::Loft(const GM_BODY_make_lofted_body_o_t& options,
                              std::vector<std::vector<int>>& guideVertices, int* body) {
    const GUserText name((name_ + "_session").c_str());
    std::vector<int*> lists = Rows(guideVertices);
    GM_BODY_make_lofted_body_r_t result{};
    TAG_LIST errors;
    int error = 0;
    const unsigned char sweepRoute = SweepRoute() ? 1 : 0;
    const int status =
        QXCreateLoftedBody(&name, version(), &error, int(set_.GetCount()), set_.GetReadOnlyCrossSections(),
                           set_.GetReadOnlyOrigins(), &options, &result, &sweepRoute, int(type()),
                           lists.empty() ? nullptr : lists.data(), SweepRoute() ? &imprintedPathVertices_ : nullptr,
                           args_.sweepOptions, &errors);
    for (int i = 0; i < errors.Count(); ++i) failingEntities_.Add(errors[i]);
    if (status != 0) {
        GM_BODY_make_lofted_body_r_f(&result);
        kernelStatus_ = status;
        if (error) featureError_ = error;
        return E_FAIL;
    }
    if (type() == kTypeLoftBasedSurface) {
        *body = result.body;
        const HRESULT hr = NameUnisurfBody(result.body, result);
        GM_BODY_make_lofted_body_r_f(&result);
        return hr;
    }
    const HRESULT hr = set_.MapLoftFacesAndCheckBody(&result, &faceMap_, body);
    if (FAILED(hr) || !*body) {
        GM_BODY_make_lofted_body_r_f(&result);
        return Fail(kLoftErrorLoftBody);
    }
    // The multi-section sweep's body is named from its tracking.
    const HRESULT named = SweepRoute() ? JMNameVornakSweepBody(int(type()), feature_.Get(), &result, *body) : S_OK;
    GM_BODY_make_lofted_body_r_f(&result);
    if (FAILED(named)) return Fail(kFeatureErrorNaming);
    return S_OK;
}

// The boolean with the target under "_bool1", with match records for the
// entities the tool shares with the target; one retry without them under
// "_bool2" when the gate allows it.
HRESULT LoftedRecompute::Unite(int tool) {
    std::vector<GM_boolean_match_t> records;
    auto add = [&](const TAG_LIST& olds, const TAG_LIST& news, int token) {
        for (int k = 0; k < olds.Count() && k < news.Count(); ++k)
            if (pf::IsEntity(olds[k]) && pf::IsEntity(news[k]))
                records.push_back(GM_boolean_match_t{1, olds[k], news[k], token, kMatchTolerance});
    };
    add(edgeTokens_, tokenEdges_, uniqueEdgeTokens_ ? kMatchSame : kMatchSameRepeated);
    add(faceTokens_, tokenFaces_, kMatchSame);
    GM_boolean_match_topol_t matches{3, int(records.size()), records.empty() ? nullptr : records.data(), 0, 0.0,
                                     GM_boolean_relax_off};
    // A lofted cutout that shares no volume with the part removes nothing:
    // refused before the boolean, the part as it was.
    if (args_.booleanFunction == GM_boolean_subtract && tbx::ClosedToolChangesNothing(tool, target_, false))
        return Fail(kFeatureErrorCutoutMissesTarget);
    // The match records hold the tags: no temporary token or mark goes
    // through the boolean into the part.
    JMDeleteTemporaryAttributeTokensOnBody(&tool, 0);
    // The result stays in the box of the part united with the lofted tool's.
    tb::frame::DeclareReach(target_);
    tb::frame::DeclareReach(tool);
    pf::PartitionMark mark;
    if (int err = mark.Make(partition_)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    std::vector<int> out;
    int err = 0;
    {
        pf::KernelCallLabel label((name_ + "_bool1").c_str());
        GM_boolean_o10_t o = LoftBooleanOptions(args_.booleanFunction, records.empty() ? nullptr : &matches);
        err = pf::BodyBoolean(target_, 1, &tool, o, out);
    }
    if (RetriesLoftBoolean(type(), version(), err)) {
        TB_KERNEL_REPORT(err, "the lofted body's boolean failed; retrying without match records", kFunction);
        mark.Goto();
        out.clear();
        pf::KernelCallLabel label((name_ + "_bool2").c_str());
        GM_boolean_o10_t o = LoftBooleanOptions(args_.booleanFunction, nullptr);
        err = pf::BodyBoolean(target_, 1, &tool, o, out);
    }
    if (err == GM_ERR_bool_accepted) err = 0;
    if (err) {
        TB_KERNEL_REPORT(err, "FuBodyBoolean", kFunction);
        kernelStatus_ = err;
        return E_FAIL;
    }
    resultBody_ = target_;
    return S_OK;
}

HRESULT LoftedRecompute::Work() {
    if (HRESULT hr = oneSectionRoute_ ? SetUpOneSectionRoute() : SetUpSections(); FAILED(hr)) return hr;
    std::vector<std::vector<int>> guideVertices;
    if (SweepRoute())
        if (HRESULT hr = MakeSweepPaths(guideVertices); FAILED(hr)) return hr;
    if (HRESULT hr = LoadVertexMaps(); FAILED(hr)) return hr;

    GM_BODY_make_lofted_body_o_t options{};
    options.o_t_version = 15;
    options.periodic = closed_ ? GM_LOFT_periodic_yes : GM_LOFT_periodic_no;
    options.start.clamp = options.end.clamp = GM_LOFT_clamp_default;
    options.start.derivative = options.end.derivative = GM_LOFT_derivative_none;
    options.guide_method = GM_LOFT_guide_method;
    options.surface_kind = type() == kTypeLoftBasedSurface ? GM_LOFT_surface_unisurf : GM_LOFT_surface_default;
    options.tolerance = LoftOptionTolerance(version(), 1e-6);
    options.tolerance_given = version() >= 5 ? 1 : 0;
    options.version_token_1 = kLoftVersionTokenNew;
    options.version_token_2 = kLoftSecondTokenOld;
    options.update = LoftUpdateToken(type(), version());

    if (SweepRoute()) {
        if (HRESULT hr = TrimSweepPaths(&options, guideVertices); FAILED(hr)) return hr;
    } else if (!guides_.empty()) {
        if (HRESULT hr = MakeGuides(&options, guideVertices); FAILED(hr)) return hr;
    }

    if (HRESULT hr = MatchSections(); FAILED(hr)) return hr;
    // A capped lofted surface names its lateral edges by the corners of the
    // sections they run through.
    if (type() == kTypeLoftedSurface && version() >= kSurfaceEdgeNamesFrom && !SweepRoute() &&
        FAILED(MarkLoftedSurfaceSectionVertices(set_)))
        return Fail(kLoftErrorNaming);
    // End conditions take the faces around the end sections; then sections
    // picked on faces keep only the faces they enclose (the caps of the end
    // sections); inner sections become wires.
    if (!SweepRoute()) {
        if (HRESULT hr = ApplyEndConditions(&options); FAILED(hr)) return hr;
        if (HRESULT hr = set_.CapEndsSections(false, int(version()), type()); FAILED(hr))
            return MatchingFailed("the end sections could not be capped");
    }

    // Matches join consecutive sections through every map; a single map only
    // gives the start vertices.
    GM_BODY_vertex_matches_t matches{};
    if (set_.vertexMaps.size() > 1 && !set_.CreateVertexMatches(&matches)) return MatchingFailed("the vertex matches could not be made");
    options.vertex_matches = matches;
    if (!SweepRoute() && !guideWires_.empty())
        if (HRESULT hr = FinishGuides(); FAILED(hr)) {
            JMFreeVertexMatches(&matches);
            return hr;
        }
    if (type() == kTypeLoftBasedSurface)
        if (HRESULT hr = WriteUnisurfTracking(matches); FAILED(hr)) {
            JMFreeVertexMatches(&matches);
            return hr;
        }

    // The tangency marks have done their work once the conditions hold the
    // faces.
    if (tangentFacesMarked_) {
        RemoveEdgeTagAttributes(set_[0]->GetWorkingBody());
        RemoveEdgeTagAttributes(set_[-1]->GetWorkingBody());
        DeleteTangencyMarks();
    }

    int body = 0;
    HRESULT hr = Loft(options, guideVertices, &body);
    JMFreeVertexMatches(&matches);
    if (FAILED(hr)) {
        // A body that was made stays the caller's to delete.
        body_ = body;
        return hr;
    }
    body_ = body;
    if (type() == kTypeLoftBasedSurface) {
        resultBody_ = body;
        return S_OK;
    }

    set_.CollectFaceTokens(body, &faceTokens_, &tokenFaces_);
    set_.CollectEdgeTokens(body, &edgeTokens_, &tokenEdges_, &uniqueEdgeTokens_);
    // The faces are named after the section edges they were lofted from, so
    // their names do not depend on the kernel's order; edge names of the
    // sections are not carried over.
    pf::RemoveNamesOfClass(body, GM_CLASS_edge, 1);
    HRESULT named = S_OK;
    if (!SweepRoute()) {
        // A capped lofted surface names its edges as the surface route does
        // (the guides' edges are not the surface's).
        if (type() == kTypeLoftedSurface && version() >= kSurfaceEdgeNamesFrom) {
            TAG_LIST guideEdges;
            for (int wire : guideWires_) {
                std::vector<int> edges;
                if (pf::BodyAskEdges(wire, edges) == GM_ERR_OK)
                    for (int e : edges) guideEdges.Add(e);
            }
            named = JMCreateMonikerAttributeForLoftSweptSurface(feature_.Get(), domain_.Get(), featureId_, body,
                                                                faceMap_, 0, nullptr, 0, version(), int(type()),
                                                                &guideEdges);
        }
        if (SUCCEEDED(named))
            named = JMMonikerTableAttributeSecondarySolid(feature_.Get(), body, faceMap_, 1, 0, nullptr, 0, nullptr,
                                                          body);
    }
    JMDeleteFaceToEdgeMap(&faceMap_);
    if (FAILED(named)) {
        TB_REPORT(named, "the lofted body could not be named", kFunction);
        return Fail(kLoftErrorNaming);
    }
    if (DeletesRedundantTopology(version())) pf::TopolDeleteRedundant(body);

    if (!target_) {
        resultBody_ = body;
        return S_OK;
    }
    return Unite(body);
}

// The result is named as the feature's; with "LOFT_BEYOND_GUIDE" a naming
// failure is let pass, and every face, edge and vertex of the result is
// marked and the marked ones without a name are named for the feature.
HRESULT LoftedRecompute::NameResult() {
    const HRESULT hr = RecomputeFrame::NameResult();
    if (!beyondGuide_ || !resultBody_) return hr;
    if (FAILED(hr)) featureError_ = 0;
    std::vector<int> all;
    for (int cls : {GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex}) {
        std::vector<int> entities;
        if (pf::AskTopolOfClass(resultBody_, cls, entities)) continue;
        all.insert(all.end(), entities.begin(), entities.end());
    }
    for (int e : all) pf::MarkForNaming(e);
    pf::NameBodyEntities(domain_.Get(), resultBody_, featureId_);
    // The marks are temporary: none stays on the part.
    if (const int mark = pf::GetAttdef(pf::Attdef::Mark))
        for (int e : all) pf::DeleteAttribs(e, mark);
    return S_OK;
}

// The tangency marks on the model's edges are temporary too: none goes
// through the boolean into the part.
void LoftedRecompute::DeleteTangencyMarks() {
    std::vector<int> alive;
    for (int i = 0; i < tangencyMarks_.Count(); ++i)
        if (pf::IsEntity(tangencyMarks_[i])) alive.push_back(tangencyMarks_[i]);
    pf::DeleteEntities(alive);
    tangencyMarks_.Clear();
}

void LoftedRecompute::Cleanup(HRESULT) {
    pickedTokens_.Clear();
    JMDeleteFaceToEdgeMap(&faceMap_);
    DeleteTangencyMarks();
    set_.Reset();
    temporary_.Clear();
    // A lofted body that did not become the result (nor went into the
    // target) is deleted.
    if (body_ && body_ != resultBody_ && pf::IsEntity(body_)) pf::DeleteEntities({body_});
    if (failingEntities_.Count() > 0) {
        std::vector<int> entities;
        for (int i = 0; i < failingEntities_.Count(); ++i) entities.push_back(failingEntities_[i]);
        pf::UpdateFeatureFaceData(feature_.Get(), entities);
    }
}

// With a target the record holds it (kind 0, no naming id), also when a
// later step failed; otherwise the lofted body with the feature's kind and
// naming id.
void LoftedRecompute::FillRecords(FeatureResultBody* records, int count) {
    if (count < 1) return;
    if (target_) {
        records[0].resultEntity = target_;
        records[0].resultKind = 0;
        return;
    }
    records[0].resultEntity = resultBody_;
    records[0].resultKind = int(IsLoftSurfaceType(type()) ? kResultKindConstructionSurface : kResultKindLoftSolid);
    records[0].SetNamingId(featureId_);
}

HRESULT LoftedEntry(const char* function, int count, AssocArg* inputs, IUnknown* output, int booleanFunction) {
    if (FAILED(tb::frame::CheckInputCount(count, kLoftedInputs, function, __FILE__, __LINE__))) return E_INVALIDARG;
    auto in = [&](int i) { return tb::frame::SingleInput(inputs, count, i); };
    int n2 = 0, n3 = 0, n12 = 0, n13 = 0, n15 = 0, n16 = 0, n17 = 0;
    JIDREF* l2 = tb::frame::ListInput(inputs, count, 2, &n2);
    JIDREF* l3 = tb::frame::ListInput(inputs, count, 3, &n3);
    JIDREF* l12 = tb::frame::ListInput(inputs, count, 12, &n12);
    JIDREF* l13 = tb::frame::ListInput(inputs, count, 13, &n13);
    JIDREF* l15 = tb::frame::ListInput(inputs, count, 15, &n15);
    JIDREF* l16 = tb::frame::ListInput(inputs, count, 16, &n16);
    JIDREF* l17 = tb::frame::ListInput(inputs, count, 17, &n17);
    // An absent vertex-map list is an empty list of the host's inputs.
    static JIDREF noMaps{};
    return JMLoftedProtrusionOrCutoutFunction(in(0), in(1), n2, l2, n3, l3 ? l3 : &noMaps, in(4), in(5), in(6),
                                              in(7), in(8), in(9), in(10), in(11), n12, l12, n13, l13, in(14), n15,
                                              l15, n16, l16, n17, l17, nullptr, 0, nullptr, 0, nullptr, nullptr, 0,
                                              nullptr, 0, nullptr, booleanFunction, output, nullptr, nullptr);
}

}  // namespace

extern "C" HRESULT JMLoftedProtrusionOrCutoutFunction(
    JIDREF* feature, JIDREF* targetOwner, int sectionCount, JIDREF* sections, int mapCount, JIDREF* maps, JIDREF*,
    JIDREF* startClosure, JIDREF*, JIDREF*, JIDREF* endClosure, JIDREF*, JIDREF*, JIDREF* startCondition,
    int startClampEntityCount, JIDREF* startClampEntities, int startClampValueCount, JIDREF* startClampValues,
    JIDREF* endCondition, int endClampEntityCount, JIDREF* endClampEntities, int endClampValueCount,
    JIDREF* endClampValues, int guideCount, JIDREF* guides, JIDREF* startGuideCondition,
    int startGuideClampEntityCount, JIDREF* startGuideClampEntities, int startGuideClampValueCount,
    JIDREF* startGuideClampValues, JIDREF* endGuideCondition, int endGuideClampEntityCount,
    JIDREF* endGuideClampEntities, int endGuideClampValueCount, JIDREF* endGuideClampValues, int booleanFunction,
    IUnknown* output, JIDREF* faceAttachment, GM_BODY_sweep_o6_t* sweepOptions) {
    LoftArguments a;
    a.feature = feature;
    a.targetOwner = targetOwner;
    a.sectionCount = sections ? sectionCount : 0;
    a.sections = sections;
    a.mapCount = maps && mapCount > 0 ? mapCount : 0;
    a.maps = maps;
    a.startClosure = startClosure;
    a.endClosure = endClosure;
    a.startCondition = startCondition;
    a.endCondition = endCondition;
    a.startClampEntityCount = startClampEntities ? startClampEntityCount : 0;
    a.startClampEntities = startClampEntities;
    a.startClampValueCount = startClampValues ? startClampValueCount : 0;
    a.startClampValues = startClampValues;
    a.endClampEntityCount = endClampEntities ? endClampEntityCount : 0;
    a.endClampEntities = endClampEntities;
    a.endClampValueCount = endClampValues ? endClampValueCount : 0;
    a.endClampValues = endClampValues;
    a.startGuideCondition = startGuideCondition;
    a.endGuideCondition = endGuideCondition;
    a.startGuideClampEntityCount = startGuideClampEntities ? startGuideClampEntityCount : 0;
    a.startGuideClampEntities = startGuideClampEntities;
    a.startGuideClampValueCount = startGuideClampValues ? startGuideClampValueCount : 0;
    a.startGuideClampValues = startGuideClampValues;
    a.endGuideClampEntityCount = endGuideClampEntities ? endGuideClampEntityCount : 0;
    a.endGuideClampEntities = endGuideClampEntities;
    a.endGuideClampValueCount = endGuideClampValues ? endGuideClampValueCount : 0;
    a.endGuideClampValues = endGuideClampValues;
    a.guideCount = guides ? guideCount : 0;
    a.guides = guides;
    a.booleanFunction = booleanFunction;
    a.output = output;
    a.sweepOptions = sweepOptions;
    a.faceAttachment = faceAttachment && faceAttachment->object ? faceAttachment : nullptr;
    LoftedRecompute frame(a);
    return frame.Run();
}

extern "C" HRESULT JMLoftedProtrusionFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                              void*) {
    return LoftedEntry("JMLoftedProtrusionFunction", count, inputs, output, GM_boolean_unite);
}

extern "C" HRESULT JMLoftedCutoutFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                          void*) {
    return LoftedEntry("JMLoftedCutoutFunction", count, inputs, output, GM_boolean_subtract);
}
