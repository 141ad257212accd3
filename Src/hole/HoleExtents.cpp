// The finite and through-all hole extents: the hole's dimensions checked,
// its whole tool built and subtracted from the part in one boolean.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>

#include "extrude/ExtrudeInternal.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleFeature.h"

using namespace tb::hole;

namespace {

constexpr double kSmallestDimension = 1e-6;
constexpr double kAngleNone = 1e-9;
constexpr double kShortestAxis = 1e-6;
constexpr int kSubtract = 15902;
constexpr int kKernelDeadTarget = 22;
constexpr int kContainmentMixed = 2;
constexpr int kFeSeveralRegionsMixed = 137;
constexpr int kFeTargetRemoved = 216;
// Countersink, counterbore and counterdrill refusals of the finite worker.
constexpr int kFeFiniteCountersinkSymmetric = 774808, kFeFiniteCountersinkTapered = 774809;
constexpr int kFeFiniteCountersinkDiameter = 774810, kFeFiniteConeAngle = 774811, kFeFiniteConeHeight = 774812;
constexpr int kFeFiniteCounterboreSymmetric = 774814, kFeFiniteCounterboreTapered = 774815;
constexpr int kFeFiniteCounterboreDiameter = 774816, kFeFiniteCounterboreDepth = 774817;
constexpr int kFeFiniteCounterdrillSymmetric = 774819, kFeFiniteCounterdrillTapered = 774820;
constexpr int kFeFiniteCounterdrillTooDeep = 774821, kFeFiniteCounterboreTooDeep = 774823;
// The same refusals of the through-all worker.
constexpr int kFeAllCountersinkSymmetric = 774611, kFeAllCountersinkTapered = 774612;
constexpr int kFeAllCountersinkDiameter = 774613, kFeAllConeAngle = 774614, kFeAllConeHeight = 774615;
constexpr int kFeAllCounterboreSymmetric = 774616, kFeAllCounterboreTapered = 774617;
constexpr int kFeAllCounterboreDiameter = 774618, kFeAllCounterboreDepth = 774619;
constexpr int kFeAllCounterdrillSymmetric = 774621, kFeAllCounterdrillTapered = 774622;
// The margin of a through-all shaft beyond the part: a share of the part's
// extent along the axis, never less than the least.
constexpr double kThroughAllMarginShare = 0.1;
constexpr double kThroughAllLeastMargin = 1e-4;
constexpr int kSideAgainstNormal = 1, kSideAlongNormal = 2, kSideSymmetric = 3, kSideSymmetricAlt = 6;

bool SymmetricSide(int side) { return side == kSideSymmetric || side == kSideSymmetricAlt; }

// A length the kernel can take: finite and within the model's size.
bool UsableLength(double v) { return std::isfinite(v) && std::fabs(v) <= GM_SIZE_LENGTH; }

// The hole's axis from the side: 0 or E_FAIL.
int HoleAxisOf(int side, const tagGUnitVector& n, GM_vector_t* axis, tagGUnitVector* out) {
    double s = 0.0;
    if (side == kSideAgainstNormal) s = -1.0;
    else if (side == kSideAlongNormal || SymmetricSide(side)) s = 1.0;
    else return E_FAIL;
    *axis = GM_vector_t{{s * n.x, s * n.y, s * n.z}};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > kShortestAxis) || !std::isfinite(len)) return E_FAIL;
    for (double& c : axis->coord) c /= len;
    if (out) *out = tagGUnitVector{axis->coord[0], axis->coord[1], axis->coord[2]};
    return 0;
}

// The common start of both workers: the profile circle of a one-edge wire.
int ReadProfile(int wire, HoleCircle* circle, int nameError) {
    double diameter = 0.0;
    if (GetHoleProfileCircle(wire, circle, &diameter) != 0) return kFeHoleProfileNotCircle;
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) != 0 || edges.size() != 1) return kFeHoleProfileNotCircle;
    int id = 0;
    if (pf::AskFirstNameId(edges[0], &id) < 0) return nameError;
    return 0;
}

HoleNaming NamingOf(IUnknown* domain, int featureId, int target) {
    HoleNaming n;
    n.domain = domain;
    n.featureId = featureId;
    n.target = target;
    n.label = pf::FeatureDebugName(domain, featureId);
    return n;
}

// The part's extent along the hole's axis, measured from the profile
// circle's centre: how far it reaches ahead of the profile (far) and behind
// it (back), from the corners of the part's box projected on the axis.
struct PartSpan {
    double far = 0.0, back = 0.0;
};
int PartSpanAlongAxis(int target, const GM_vector_t& centre, const GM_vector_t& axis, PartSpan* span) {
    GM_box_t box{};
    if (int err = pf::BodyFindBox(target, &box)) return pf::FeatureErrorFromKernelError(err);
    double lo = 0.0, hi = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        double t = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double c = (corner >> k) & 1 ? box.coord[k + 3] : box.coord[k];
            t += (c - centre.coord[k]) * axis.coord[k];
        }
        lo = corner ? std::min(lo, t) : t;
        hi = corner ? std::max(hi, t) : t;
    }
    if (!UsableLength(lo) || !UsableLength(hi)) return kFeHoleThroughAllMissing;
    span->far = std::max(hi, 0.0);
    span->back = std::max(-lo, 0.0);
    return 0;
}

// The margin a through-all shaft runs on beyond the part.
double ThroughAllMargin(const PartSpan& span) {
    return std::max(kThroughAllMarginShare * (span.far + span.back), kThroughAllLeastMargin);
}

// A through-all shaft spans the part ahead of the profile (and behind it
// when symmetric), with a margin: nothing outside the part sizes it.
double ThroughAllShaftLength(const PartSpan& span, bool symmetric) {
    return (symmetric ? std::max(span.far, span.back) : span.far) + ThroughAllMargin(span);
}

// A tapered through-all shaft: the profile's diameter lies at the profile,
// or (taper at the bottom) where the hole leaves the part ahead of it; the
// tool is built from the profile with the radius it has there. A shaft that
// closes before it leaves the part is refused; beyond the part the shaft
// ends short of its apex.
int SizeThroughAllTaper(const PartSpan& span, HoleToolSpec* spec) {
    const double slope = std::tan(spec->taper);  // the radius lost per length ahead of the profile
    if (spec->taperEnd == kTaperAtBottom) {
        spec->circle.radius += span.far * slope;
        spec->taperEnd = 0;
    }
    const double r = spec->circle.radius;
    const double ahead = r - span.far * slope;
    const double behind = spec->symmetric ? r + span.back * slope : r;
    if (!(r > kSmallestDimension) || !(ahead > kSmallestDimension) || !(behind > kSmallestDimension))
        return kFeHoleShaftTooShort;
    if (slope > 0.0 || spec->symmetric) {
        // Halfway between where the part ends on the narrowing side and the
        // apex, at most.
        const double narrowReach = slope > 0.0 ? span.far : span.back;
        const double apex = r / std::fabs(slope);
        spec->depth = std::min(spec->depth, 0.5 * (apex + narrowReach));
    }
    return 0;
}

using HoleBuilder = int (*)(const HoleNaming&, const HoleToolSpec&, int*);

// Builds the tool and subtracts it, timed.
int BuildAndCut(IUnknown* feature, const HoleNaming& naming, HoleBuilder build, const HoleToolSpec& spec, int target,
                int* featureError) {
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    int tool = 0;
    int err = build(naming, spec, &tool);
    watch.StopTool();
    if (err) return err;
    watch.StartBoolean();
    err = SubtractHoleTool(naming, &tool, &target, featureError);
    watch.StopBoolean();
    watch.LogTimes();
    return err;
}

}  // namespace

namespace tb::hole {

int SubtractHoleTool(const HoleNaming& naming, int* tool, int* target, int* featureError) {
    pf::DebugCheckBody(*tool, "HoleBody");
    bool several = false;
    const int containment = tbx::ClassifyBodyContainment(*tool, *target, &several);
    // The tool must stay within the box of the target and itself.
    tb::frame::DeclareReach(*target);
    tb::frame::DeclareReach(*tool);
    int err = pf::BooleanBodies(tool, target, kSubtract, naming.label);
    if (err) {
        if (*tool && pf::IsOfClass(*tool, GM_CLASS_body)) pf::Delete(*tool);
        *tool = 0;
        return pf::FeatureErrorFromKernelError(err);
    }
    if (containment == kContainmentMixed && several && featureError) *featureError = kFeSeveralRegionsMixed;
    int cls = 0;
    if (pf::AskClass(*target, &cls) == kKernelDeadTarget || cls != GM_CLASS_body) return kFeTargetRemoved;
    pf::DebugCheckBody(*target, "WholeBody");
    return 0;
}

}  // namespace tb::hole

extern "C" int JMApiHoleFinite(IUnknown*, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                               tagGUnitVector* normal, int* holeType, int* treatment, int* side, double* slotDiameter,
                               double* counterboreDepth, double* coneAngle, double* taperRatio, double* depth,
                               double* bottomAngle, int* bottomReference, int* taperEnd, int* counterboreReference,
                               tagGUnitVector* holeAxis, int* featureError) {
    if (!pf::EntryCheck("JMApiHoleFinite").Entities({target, wire ? *wire : 0})) return kFeatureErrorInput1;
    if (!target || !wire || !normal || !holeType || !treatment || !side) return E_FAIL;
    HoleToolSpec spec;
    if (int err = ReadProfile(*wire, &spec.circle, E_FAIL)) return err;
    const double r = spec.circle.radius;
    if (!depth || !UsableLength(*depth) || *depth < kSmallestDimension) return kFeHoleShaftTooShort;
    const int type = *holeType;
    const bool needSlot = type == kHoleCountersink || type == kHoleCounterbore || type == kHoleCounterdrill;
    const bool needAngle = type == kHoleCountersink || type == kHoleCounterdrill;
    const bool needBore = type == kHoleCounterbore || type == kHoleCounterdrill;
    if ((needSlot && (!slotDiameter || !UsableLength(*slotDiameter))) || (needAngle && (!coneAngle || !std::isfinite(*coneAngle))) ||
        (needBore && (!counterboreDepth || !UsableLength(*counterboreDepth))))
        return kFeHoleBadDimension;
    if (type < kHoleSimple || type > kHoleCounterdrill) return kFeHoleFiniteType;
    if (HoleAxisOf(*side, *normal, &spec.axis, holeAxis)) return E_FAIL;
    double taper = 0.0;
    if (taperRatio) {
        if (!std::isfinite(*taperRatio)) return kFeHoleBadDimension;
        taper = std::fabs(*taperRatio) < kAngleNone ? 0.0 : std::atan(*taperRatio);
    }
    double beta = bottomAngle ? *bottomAngle * M_PI / 180.0 : 0.0;
    if (!std::isfinite(beta)) return kFeHoleBadDimension;
    if (std::fabs(beta) < kAngleNone) beta = 0.0;
    // A vee's angle is never negative (its magnitude is no other hole).
    if (beta < 0.0) return kFeHoleBadDimension;
    if (beta != 0.0 && SymmetricSide(*side)) return E_FAIL;
    if (std::fabs(beta - M_PI) < kAngleNone || std::fabs(beta) >= M_PI) return E_FAIL;
    spec.depth = *depth;
    spec.taper = taper;
    spec.bottomAngle = beta;
    spec.symmetric = SymmetricSide(*side);
    spec.extent = kHoleExtentFinite;
    spec.bottomReference = bottomReference ? *bottomReference : 0;
    spec.taperEnd = taperEnd ? *taperEnd : 0;
    spec.counterboreReference = counterboreReference ? *counterboreReference : 0;
    const HoleNaming naming = NamingOf(domain, featureId, target);
    HoleBuilder build = MakeSimpleHoleTool;
    if (type == kHoleCountersink) {
        const double alpha = *coneAngle * M_PI / 360.0;
        if (spec.symmetric) return kFeFiniteCountersinkSymmetric;
        if (taper != 0.0) return kFeFiniteCountersinkTapered;
        if (*slotDiameter < 2.0 * r + kSmallestDimension) return kFeFiniteCountersinkDiameter;
        if (alpha < kAngleNone || alpha >= M_PI / 2.0) return kFeFiniteConeAngle;
        const double k = (*slotDiameter - 2.0 * r) / (2.0 * std::tan(alpha));
        if (k > *depth) return kFeFiniteConeAngle;
        if (k < kSmallestDimension) return kFeFiniteConeHeight;
        spec.coneDiameter = *slotDiameter;
        spec.coneHalfAngle = alpha;
        spec.coneHeight = k;
        build = MakeCountersinkHoleTool;
    } else if (type == kHoleCounterbore) {
        if (spec.symmetric) return kFeFiniteCounterboreSymmetric;
        if (taper != 0.0) return kFeFiniteCounterboreTapered;
        if (*slotDiameter < 2.0 * r + kSmallestDimension) return kFeFiniteCounterboreDiameter;
        if (*counterboreDepth < kSmallestDimension) return kFeFiniteCounterboreDepth;
        if (spec.counterboreReference == kCounterboreInDepth && *counterboreDepth >= *depth)
            return kFeFiniteCounterboreTooDeep;
        spec.counterboreDiameter = *slotDiameter;
        spec.counterboreDepth = *counterboreDepth;
        build = MakeCounterboreHoleTool;
    } else if (type == kHoleCounterdrill) {
        const double alpha = *coneAngle * M_PI / 360.0;
        if (spec.symmetric) return kFeFiniteCounterdrillSymmetric;
        if (taper != 0.0) return kFeFiniteCounterdrillTapered;
        if (*slotDiameter < 2.0 * r + kSmallestDimension) return kFeFiniteCounterboreDiameter;
        if (alpha < kAngleNone || alpha >= M_PI / 2.0) return kFeFiniteConeAngle;
        if (*counterboreDepth < kSmallestDimension) return kFeFiniteCounterboreDepth;
        const double l = (*slotDiameter - 2.0 * r) / (2.0 * std::tan(alpha));
        if (l < kSmallestDimension) return kFeFiniteConeHeight;
        if ((spec.counterboreReference == kCounterboreInDepth && *counterboreDepth + l > *depth) ||
            (spec.counterboreReference == kCounterboreFloorAtProfile && l > *depth))
            return kFeFiniteCounterdrillTooDeep;
        spec.counterboreDiameter = *slotDiameter;
        spec.counterboreDepth = *counterboreDepth;
        spec.coneDiameter = *slotDiameter;
        spec.coneHalfAngle = alpha;
        spec.coneHeight = l;
        build = MakeCounterdrillHoleTool;
    }
    return BuildAndCut(feature, naming, build, spec, target, featureError);
}

extern "C" int JMApiHoleThroughAll(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target,
                                   int* wire, tagGUnitVector* normal, int* holeType, int* treatment, int* side,
                                   double* slotDiameter, double* counterboreDepth, double* coneAngle,
                                   double* taperRatio, int* bottomReference, int* taperEnd, int* counterboreReference,
                                   tagGUnitVector* holeAxis, int* featureError) {
    if (!pf::EntryCheck("JMApiHoleThroughAll").Entities({target, wire ? *wire : 0})) return kFeatureErrorInput1;
    if (!target) return kFeHoleThroughAllMissing;
    return JMHoleThroughAll(holeData, feature, domain, featureId, target, wire, normal, holeType, treatment, side,
                            slotDiameter, counterboreDepth, coneAngle, taperRatio, bottomReference, taperEnd,
                            counterboreReference, holeAxis, featureError);
}

extern "C" int JMHoleThroughAll(IUnknown*, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                                tagGUnitVector* normal, int* holeType, int* treatment, int* side, double* slotDiameter,
                                double* counterboreDepth, double* coneAngle, double* taperRatio, int* bottomReference,
                                int* taperEnd, int* counterboreReference, tagGUnitVector* holeAxis, int* featureError) {
    constexpr int kNameEnquiryFailed = 51;
    if (!target || !wire || !normal || !holeType || !treatment || !side) return kFeHoleThroughAllMissing;
    HoleToolSpec spec;
    if (int err = ReadProfile(*wire, &spec.circle, kNameEnquiryFailed)) return err;
    const double r = spec.circle.radius;
    const int type = *holeType;
    const bool needSlot = type == kHoleCountersink || type == kHoleCounterbore || type == kHoleCounterdrill;
    const bool needAngle = type == kHoleCountersink || type == kHoleCounterdrill;
    const bool needBore = type == kHoleCounterbore || type == kHoleCounterdrill;
    if ((needSlot && (!slotDiameter || !UsableLength(*slotDiameter))) || (needAngle && (!coneAngle || !std::isfinite(*coneAngle))) ||
        (needBore && (!counterboreDepth || !UsableLength(*counterboreDepth))))
        return kFeHoleThroughAllMissing;
    if (type < kHoleSimple || type > kHoleCounterdrill) return kFeHoleThroughAllType;
    if (HoleAxisOf(*side, *normal, &spec.axis, holeAxis)) return E_FAIL;
    double taper = 0.0;
    if (taperRatio) {
        if (!std::isfinite(*taperRatio)) return kFeHoleThroughAllMissing;
        taper = std::fabs(*taperRatio) < kAngleNone ? 0.0 : std::atan(*taperRatio / 2.0);
    }
    spec.symmetric = SymmetricSide(*side);
    PartSpan span;
    if (int err = PartSpanAlongAxis(target, spec.circle.centre, spec.axis, &span)) return err;
    const double m = ThroughAllShaftLength(span, spec.symmetric);
    spec.depth = m;
    spec.taper = taper;
    spec.extent = kHoleExtentThroughAll;
    spec.bottomReference = bottomReference ? *bottomReference : 0;
    spec.taperEnd = taperEnd ? *taperEnd : 0;
    if (taper != 0.0 && type == kHoleSimple)
        if (int err = SizeThroughAllTaper(span, &spec)) return err;
    spec.counterboreReference = counterboreReference ? *counterboreReference : 0;
    const HoleNaming naming = NamingOf(domain, featureId, target);
    HoleBuilder build = MakeSimpleHoleTool;
    if (type == kHoleCountersink) {
        const double alpha = *coneAngle * M_PI / 360.0;
        if (spec.symmetric) return kFeAllCountersinkSymmetric;
        if (taper != 0.0) return kFeAllCountersinkTapered;
        if (*slotDiameter < 2.0 * r + kSmallestDimension) return kFeAllCountersinkDiameter;
        if (alpha < kAngleNone || alpha >= M_PI / 2.0) return kFeAllConeAngle;
        const double k = (*slotDiameter - 2.0 * r) / (2.0 * std::tan(alpha));
        if (k < kSmallestDimension) return kFeAllConeHeight;
        spec.coneDiameter = *slotDiameter;
        spec.coneHalfAngle = alpha;
        spec.coneHeight = k;
        build = MakeCountersinkHoleTool;
    } else if (type == kHoleCounterbore || type == kHoleCounterdrill) {
        const bool drill = type == kHoleCounterdrill;
        if (spec.symmetric) return drill ? kFeAllCounterdrillSymmetric : kFeAllCounterboreSymmetric;
        if (taper != 0.0) return drill ? kFeAllCounterdrillTapered : kFeAllCounterboreTapered;
        if (*slotDiameter < 2.0 * r + kSmallestDimension) return kFeAllCounterboreDiameter;
        double alpha = 0.0;
        if (drill) {
            alpha = *coneAngle * M_PI / 360.0;
            if (alpha < kAngleNone || alpha >= M_PI / 2.0) return kFeAllConeAngle;
        }
        double b = m;
        if (spec.counterboreReference == kCounterboreInDepth) {
            if (*counterboreDepth < kSmallestDimension) return kFeAllCounterboreDepth;
            b = *counterboreDepth;
        }
        spec.counterboreDiameter = *slotDiameter;
        spec.counterboreDepth = b;
        build = MakeCounterboreHoleTool;
        if (drill) {
            const double l = (*slotDiameter - 2.0 * r) / (2.0 * std::tan(alpha));
            if (l < kSmallestDimension) return kFeAllConeHeight;
            spec.coneDiameter = *slotDiameter;
            spec.coneHalfAngle = alpha;
            spec.coneHeight = l;
            build = MakeCounterdrillHoleTool;
        }
    }
    return BuildAndCut(feature, naming, build, spec, target, featureError);
}
