// The smart boss builder: the central boss cylinder grown from the profile
// plane through the part, its radial ribs united with it, the union of the
// boss with the part by the face sets the boss keeps, the mounting hole cut
// into the result, the drafts of the new faces and the rounds of the new
// edges. Faces are labelled as they are made so that the later steps find
// them, and named persistently when a feature drives the build.
#include "plastic/SmartBoss.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "blend/Rounds.h"
#include "extrude/EndTreatments.h"
#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeShared.h"
#include "frame/InputGuards.h"
#include "frame/Platform.h"
#include "frame/PlatformIntersections.h"
#include "frame/PlatformSplines.h"
#include "frame/Vectors.h"

namespace {

constexpr double kBossTolerance = 1e-6;        // the builder's modelling tolerance
constexpr double kBossWireTolerance = 1e-6;    // joins of the profile curves
constexpr double kBossMoveTolerance = 1e-8;    // moves and turns of the rib bodies
constexpr double kBossMatchTolerance = 1e-5;   // the imprint's common entities in the face boolean
constexpr double kBossSmallLength = 1e-8;      // a rib offset or taper angle below this is none
constexpr double kBossSmallAngle = 1e-8;       // a draft angle at or below this drafts nothing
constexpr double kBossRoundKind = 1.0;         // a constant-radius round set
constexpr int kBossRoundCaller = 114;          // the round pipeline's code of this caller
constexpr int kBossRoundNotFound = 51;         // the round pipeline's answer for edges it could not take
constexpr int kBossFirstRibCodes = 105;        // ribs 0 to 3: 105 to 108
constexpr int kBossLaterRibCodes = 114;        // rib 4 onward: 114, 115, ...
constexpr int kBossEarlyRibs = 4;
constexpr int kBossKeyMarker = 1;
// Side faces of the rib extrusion, by the profile line they were swept from
// (P0-P2, P2-P4, P4-P3, P3-P0); the third has no label.
constexpr int kRibSideLines = 4;
constexpr int kRibUnlabelledLine = 2;

using pf::KernelVector;

tagGVector Scaled(const tagGUnitVector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
tagGPosition Moved(const tagGPosition& p, const tagGVector& v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
tagGPosition Along(const tagGPosition& p, const tagGUnitVector& d, double s) { return Moved(p, Scaled(d, s)); }
double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// Leaves out untouched when it returns false, so callers must test the result. A NaN or infinite
// component makes n non-finite and is refused, as is a vector shorter than kBossSmallLength, whose
// direction would be mostly rounding noise.
bool UnitFrom(double x, double y, double z, tagGUnitVector* out) {
    const double n = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(n) || n < kBossSmallLength) return false;
    *out = {x / n, y / n, z / n};
    return true;
}
bool Finite(const tagGPosition& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A kernel error, or 3 for a failure without one.
int Coded(int err) { return err ? err : kFeatureErrorGeneric; }

// The bodies of the ribs until they are united with the boss.
struct RibBodies {
    TAG_LIST list;
    // Runs on each way out of the rib block in Create, error returns included, so ribs that were
    // made but not yet united do not stay behind as loose bodies. Zero entries are passed over.
    ~RibBodies() {
        for (int k = 0; k < list.Count(); ++k)
            if (list[k]) pf::DeleteIfAlive(list[k]);
    }
};

// A boolean of the target with one tool under the option record; a result
// status of 21653 gives its first reported error (21653 without one).
int BooleanWithTool(int target, int* tool, const GM_boolean_o10_t& options) {
    int tools[1] = {*tool};
    const pf::BooleanOutcome out = pf::BodyBoolean2Outcome(target, 1, tools, options);
    if (out.answer == GM_ERR_OK && out.status != GM_boolean_result_failed) {
        *tool = 0;  // consumed
        return 0;
    }
    // A boolean can fail through its status as well as through its answer code. The status is
    // looked at first because it can carry a report, which says more than the general code.
    if (out.status == GM_boolean_result_failed)
        return out.hasReport && out.firstReport ? out.firstReport : GM_boolean_result_failed;
    return Coded(out.answer);
}

}  // namespace

// The numbering jumps after the fourth rib: rib 3 gives 105 + 3 = 108, rib 4 gives 114 + 0 = 114
// and rib 5 gives 115. The result goes into the name keys, so changing the numbering changes the
// names of rib faces.
int SmartBossRibCode(int rib) {
    return rib < kBossEarlyRibs ? kBossFirstRibCodes + rib : kBossLaterRibCodes + (rib - kBossEarlyRibs);
}

// Packs four 32-bit values into 16 bytes, lowest byte first whatever the byte order of the
// machine. Rib code 115 (0x73) gives 73 00 00 00 in bytes 12 to 15, and a profile id of -1 gives
// four ff bytes. The cast to unsigned keeps the shifts well defined for negative ids.
SmartBossKey MakeSmartBossKey(int profileId, int code, int ribCode) {
    SmartBossKey key{};
    const std::int32_t values[4] = {kBossKeyMarker, profileId, code, ribCode};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            key.bytes[4 * i + b] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(values[i]) >> (8 * b)) & 0xff);
    key.length = 16;
    return key;
}

// The form for faces that belong to no rib. The key counts as 12 bytes, and the unused last four
// are zero, so two keys made from equal values are equal over the whole array too.
SmartBossKey MakeSmartBossKey(int profileId, int code) {
    SmartBossKey key = MakeSmartBossKey(profileId, code, 0);
    std::memset(key.bytes + 12, 0, 4);
    key.length = 12;
    return key;
}

// Gives the parameters in the order start, end. They increase when the line's direction runs from
// start to end, which is how CreateRibs makes its lines.
int ParametriseLineEnds(const tagGPosition& start, const tagGPosition& end, int curve, double interval[2]) {
    if (int err = pf::CurveParameteriseVector(curve, start, &interval[0])) return err;
    return pf::CurveParameteriseVector(curve, end, &interval[1]);
}

// The reference plane is not released here. Whoever runs Create has to call DeleteReferencePlane
// afterwards.
SmartBossBuilder::~SmartBossBuilder() {
    // The boss body lives only until the join consumes it.
    if (bossBody_) pf::DeleteIfAlive(bossBody_);
}

// Clears the stored tags without deleting what they name, so it belongs before a build. Calling it
// after one would lose track of a boss body or reference plane that still exists.
void SmartBossBuilder::Init() {
    feature_ = nullptr;
    plane_ = {};
    referencePlane_ = 0;
    bossLocation_ = {};
    rotationAngle_ = 0.0;
    side_ = 0;
    throughAllDistance_ = 0.0;
    bossDiameter_ = holeDiameter_ = holeDepth_ = draftAngle_ = roundRadius_ = 0.0;
    holeStatus_ = draftStatus_ = roundStatus_ = ribStatus_ = ribCount_ = 0;
    ribThickness_ = ribTaperAngle_ = ribOffset_ = ribShoulder_ = ribGrade_ = 0.0;
    tolerance_ = kBossTolerance;
    targetBody_ = bossBody_ = 0;
    featureError_ = 0;
    profileId_ = -1;
}

void SmartBossBuilder::SetParameters(IUnknown* feature, int profileId, const SmartBossPlane& plane, int side,
                                     double rotationAngle, const tagGPosition& bossLocation,
                                     const SmartBossParameters& p, int targetBody) {
    feature_ = feature;
    profileId_ = profileId;
    plane_ = plane;
    side_ = side;
    // With flag0 set, CreateRibs also reverses its sideways vector v. Negating the angle here
    // keeps a positive rotation turning from the x direction towards v in both cases; changing one
    // without the other would put the ribs on the wrong side.
    rotationAngle_ = plane.flag0 ? -rotationAngle : rotationAngle;
    bossLocation_ = bossLocation;
    bossDiameter_ = p.bossDiameter;
    holeStatus_ = p.holeStatus;
    holeDiameter_ = p.holeDiameter;
    holeDepth_ = p.holeDepth;
    draftStatus_ = p.draftStatus;
    draftAngle_ = p.draftAngle;
    roundStatus_ = p.roundStatus;
    roundRadius_ = p.roundRadius;
    ribStatus_ = p.ribStatus;
    ribCount_ = p.ribCount;
    ribThickness_ = p.ribThickness;
    ribTaperAngle_ = p.ribTaperAngle;
    ribOffset_ = p.ribOffset;
    ribShoulder_ = p.ribShoulder;
    ribGrade_ = p.ribGrade;
    targetBody_ = targetBody;
}

void SmartBossBuilder::DeleteReferencePlane() {
    if (referencePlane_) pf::DeleteIfAlive(referencePlane_);
    referencePlane_ = 0;
}

// Returns the error code of the first group that fails, in the order central boss, ribs, hole, or
// 0. The values of a switched-off option are not looked at, so they may hold anything. The rib
// count is not tested because CreateRibs treats a count below 1 as one rib.
int SmartBossBuilder::CheckParameters() const {
    const double* v = plane_.normal;
    const double* u = plane_.xDirection;
    const bool frame = std::isfinite(plane_.origin[0]) && std::isfinite(plane_.origin[1]) &&
                       std::isfinite(plane_.origin[2]) && std::isfinite(v[0]) && std::isfinite(v[1]) &&
                       std::isfinite(v[2]) && std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]);
    // The tangent has no finite value at a quarter turn, hence the open limit of pi / 2. The rib
    // grade and taper angle below are held to the same limit.
    const bool draft = !draftStatus_ || (std::isfinite(draftAngle_) && std::fabs(draftAngle_) < std::numbers::pi / 2);
    if (!frame || !Finite(bossLocation_) || !std::isfinite(bossDiameter_) || !(bossDiameter_ > 0.0) || !draft)
        return kBossErrorCentral;
    if (ribStatus_) {
        const double halfPi = std::numbers::pi / 2;
        if (!std::isfinite(ribThickness_) || !(ribThickness_ > 0.0) || !std::isfinite(ribOffset_) ||
            !std::isfinite(ribShoulder_) || !std::isfinite(ribGrade_) || !(std::fabs(ribGrade_) < halfPi) ||
            !std::isfinite(ribTaperAngle_) || !(std::fabs(ribTaperAngle_) < halfPi) ||
            !std::isfinite(rotationAngle_))
            return kBossErrorRibs;
    }
    if (holeStatus_ && (!std::isfinite(holeDiameter_) || !(holeDiameter_ > 0.0) || !std::isfinite(holeDepth_) ||
                        !(holeDepth_ > 0.0)))
        return kBossErrorHole;
    return 0;
}

// On success the caller owns a reference to the domain; the callers here receive it in a ComPtr.
// On failure the domain is null and there is nothing to release.
HRESULT SmartBossBuilder::NamingContext(IUnknown** domain, int* featureId) {
    *domain = nullptr;
    *featureId = 0;
    if (FAILED(pf::GetFeatureDomain(feature_, domain)) || !*domain) return E_FAIL;
    if (FAILED(pf::GetFeatureId(feature_, featureId))) {
        (*domain)->Release();
        *domain = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// The length of the key decides how many of its bytes enter the name, so the 12-byte and 16-byte
// forms stay distinct.
HRESULT SmartBossBuilder::NameEntity(IUnknown* domain, int featureId, int entity, const SmartBossKey& key) {
    return pf::CreateBoundName(domain, entity, kSmartBossBindFunction, GUID{}, featureId, key.length, key.bytes, 1,
                               targetBody_);
}

// All the side faces share one key, so the key alone does not tell them apart if there are
// several.
HRESULT SmartBossBuilder::NameCentralBossFaces(int endCap, const std::vector<int>& sideFaces) {
    ComPtr<IUnknown> domain;
    int id = 0;
    if (FAILED(NamingContext(domain.ReleaseAndGetAddressOf(), &id))) return E_FAIL;
    if (HRESULT hr = NameEntity(domain.Get(), id, endCap, MakeSmartBossKey(profileId_, kBossCodeEndCap)); FAILED(hr))
        return hr;
    for (int f : sideFaces)
        if (HRESULT hr = NameEntity(domain.Get(), id, f, MakeSmartBossKey(profileId_, kBossCodeSide)); FAILED(hr))
            return hr;
    return S_OK;
}

HRESULT SmartBossBuilder::NameMountingHoleFaces(int endFace, const std::vector<int>& sideFaces,
                                                const std::vector<int>& baseFaces) {
    ComPtr<IUnknown> domain;
    int id = 0;
    if (FAILED(NamingContext(domain.ReleaseAndGetAddressOf(), &id))) return E_FAIL;
    if (HRESULT hr = NameEntity(domain.Get(), id, endFace, MakeSmartBossKey(profileId_, kBossCodeHoleEnd));
        FAILED(hr))
        return hr;
    for (int f : sideFaces)
        if (HRESULT hr = NameEntity(domain.Get(), id, f, MakeSmartBossKey(profileId_, kBossCodeHoleSide)); FAILED(hr))
            return hr;
    for (int f : baseFaces)
        if (HRESULT hr = NameEntity(domain.Get(), id, f, MakeSmartBossKey(profileId_, kBossCodeHoleBase)); FAILED(hr))
            return hr;
    return S_OK;
}

// The position in the list chooses the rib code, so the list must still hold all the ribs in the
// order CreateRibs added them. That means naming before the first rib is united with the boss.
HRESULT SmartBossBuilder::NameRibFaces(const TAG_LIST& ribs) {
    ComPtr<IUnknown> domain;
    int id = 0;
    if (FAILED(NamingContext(domain.ReleaseAndGetAddressOf(), &id))) return E_FAIL;
    static const int kLabels[] = {kRibLabelBottom, kRibLabelOuter, kRibLabelInner, kRibLabelSide,
                                  kRibLabelOtherSide};
    for (int k = 0; k < ribs.Count(); ++k) {
        const int ribCode = SmartBossRibCode(k);
        for (int label : kLabels) {
            std::vector<int> faces;
            if (pf::AskLabelledEntities(ribs[k], label, faces) != 0) return E_FAIL;
            // A label may have no face on a rib, which is not an error. When several faces carry
            // the label, the first one gets the name.
            if (faces.empty()) continue;
            if (HRESULT hr = NameEntity(domain.Get(), id, faces.front(), MakeSmartBossKey(profileId_, label, ribCode));
                FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Every face is drafted against the same reference plane, so CreateCentralBoss has to have made
// that plane before ribs or hole are drafted. An empty list succeeds without reaching the kernel.
int SmartBossBuilder::TaperFaces(const std::vector<int>& faces, const tagGUnitVector& direction) {
    if (faces.empty()) return 0;
    const std::vector<int> references(faces.size(), referencePlane_);
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    const int err = pf::FaceTaper(faces, references, direction, draftAngle_, tolerance_, tbx::TreatmentTaperOptions(),
                                  &tracking, &report);
    pf::FreeTrack(&tracking);
    if (err) return err;
    // The call can return no error and still report that the taper was not completed, so both have
    // to be checked.
    return report.status == GM_replace_done ? 0 : Coded(report.status);
}

// Builds a flat round sheet at the boss location: a circle, a wire body from it, and the wire's
// edges added to an empty body that is then fitted with a surface. The intermediate bodies are
// held by TempEntity, so an early return leaves *body at zero. On success the caller owns the
// sheet.
int SmartBossBuilder::MakeDisc(double radius, int* body, std::vector<int>& baseFaces) {
    *body = 0;
    tagGUnitVector axis{}, u{};
    if (!UnitFrom(plane_.normal[0], plane_.normal[1], plane_.normal[2], &axis) ||
        !UnitFrom(plane_.xDirection[0], plane_.xDirection[1], plane_.xDirection[2], &u))
        return kFeatureErrorGeneric;
    pf::TempEntity circle, wire, disc;
    if (int err = pf::CircleCreate(bossLocation_, axis, u, radius, circle.Out())) return err;
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(circle.Tag(), &interval)) return err;
    std::vector<int> edges;
    if (int err = pf::CurveMakeWireBody(circle.Tag(), interval, kBossWireTolerance, wire.Out(), edges)) return err;
    if (int err = pf::MinimumBodyCreate(disc.Out())) return err;
    for (int e : edges)
        if (!pf::AddEdgeToWireBody(disc.Tag(), e, false, true, nullptr)) return kFeatureErrorGeneric;
    if (int err = pf::SheetFitGeometry(disc.Tag())) return err;
    if (int err = pf::BodyAskFaces(disc.Tag(), baseFaces)) return err;
    if (baseFaces.empty()) return kFeatureErrorGeneric;
    *body = disc.Release();
    return 0;
}

// Turns the sheet into a solid and sorts its faces. What is neither swept from an edge nor one of
// the base faces must be the far end, so baseFaces has to be read before the sweep, as MakeDisc
// does. Missing sides or a missing far end count as failure.
int SmartBossBuilder::SweepDisc(int body, const tagGVector& along, const std::vector<int>& baseFaces,
                                std::vector<int>& sideFaces, std::vector<int>& otherFaces) {
    std::vector<int> sources, all;
    if (int err = pf::BodySweep(body, along, sideFaces, sources)) return err;
    if (int err = pf::BodyAskFaces(body, all)) return err;
    otherFaces.clear();
    for (int f : all)
        if (!Contains(sideFaces, f) && !Contains(baseFaces, f)) otherFaces.push_back(f);
    return otherFaces.empty() || sideFaces.empty() ? kFeatureErrorGeneric : 0;
}

int SmartBossBuilder::CreateCentralBoss(const tagGUnitVector& direction) {
    // Create may be run again on the same builder, so a boss left over from an earlier attempt is
    // removed first.
    if (bossBody_) pf::DeleteIfAlive(bossBody_);
    bossBody_ = 0;
    tagGUnitVector axis{}, n{}, u{};
    if (!UnitFrom(direction.x, direction.y, direction.z, &axis) ||
        !UnitFrom(plane_.normal[0], plane_.normal[1], plane_.normal[2], &n) ||
        !UnitFrom(plane_.xDirection[0], plane_.xDirection[1], plane_.xDirection[2], &u))
        return kFeatureErrorGeneric;
    std::vector<int> baseFaces, sideFaces, others;
    if (int err = MakeDisc(bossDiameter_ / 2, &bossBody_, baseFaces)) return err;
    // The distance is measured while the boss is still a flat disc, because it decides how far
    // that disc is swept. It is kept in a member since CreateRibs needs the same length to end the
    // ribs level with the boss.
    if (int err = xp::AskThroughAllDistance(bossBody_, targetBody_, &throughAllDistance_)) return err;
    if (!std::isfinite(throughAllDistance_) || !(throughAllDistance_ > 0.0)) return kFeatureErrorGeneric;
    if (int err = SweepDisc(bossBody_, Scaled(axis, throughAllDistance_), baseFaces, sideFaces, others)) return err;
    pf::DebugCheckBodyUnused(bossBody_, "CentralBoss");
    const int endCap = others.front();
    // JoinBossToTarget looks these two labels up to tell the part of the boss beyond the target
    // from the part that starts at the profile plane. Without them it could not choose which face
    // sets to drop.
    if (pf::SetLabel(endCap, kBossLabelEndCap) || pf::SetLabel(baseFaces.front(), kBossLabelBase))
        return kFeatureErrorGeneric;
    if (feature_ && FAILED(NameCentralBossFaces(endCap, sideFaces))) return kFeatureErrorGeneric;
    DeleteReferencePlane();
    const tagGPosition root{plane_.origin[0], plane_.origin[1], plane_.origin[2]};
    // The plane passes through the origin of the profile plane and is the neutral plane of the
    // drafts: faces keep their place where they cross it. It must exist before the TaperFaces call
    // below, and it stays for the ribs and the hole.
    if (int err = pf::PlaneCreate(root, n, u, &referencePlane_)) return err;
    if (draftStatus_ && draftAngle_ > kBossSmallAngle)
        return TaperFaces(sideFaces, tagGUnitVector{-axis.x, -axis.y, -axis.z});
    return 0;
}

// Makes the tool body but does not cut with it; Create does the subtraction. The tool passes to
// the caller only when all steps have worked.
int SmartBossBuilder::CreateMountingHole(const tagGUnitVector& direction, int* tool) {
    *tool = 0;
    std::vector<int> baseFaces, sideFaces, others;
    int body = 0;
    if (int err = MakeDisc(holeDiameter_ / 2, &body, baseFaces)) return err;
    // From here the tool is deleted on any early return, until Release hands it over at the end.
    pf::TempEntity held(body);
    if (int err = SweepDisc(body, Scaled(direction, holeDepth_), baseFaces, sideFaces, others)) return err;
    pf::DebugCheckBodyUnused(body, "MountingHole");
    // The hole's edges get the same label as the boss's, so RoundBossEdges collects those that are
    // still there after the subtraction.
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body, edges)) return err;
    for (int e : edges)
        if (pf::SetLabel(e, kBossLabelEdge)) return kFeatureErrorGeneric;
    if (feature_ && FAILED(NameMountingHoleFaces(others.front(), sideFaces, baseFaces))) return kFeatureErrorGeneric;
    if (draftStatus_ && draftAngle_ > kBossSmallAngle)
        if (int err = TaperFaces(sideFaces, direction)) return err;
    *tool = held.Release();
    return 0;
}

// Builds one rib as a four-sided sheet in the plane of the axis and the x direction, sweeps it to
// its thickness, labels and drafts it, then turns it into place and copies it around the axis. It
// relies on throughAllDistance_ and the reference plane from CreateCentralBoss, so that must have
// run first.
int SmartBossBuilder::CreateRibs(const tagGUnitVector& d, TAG_LIST* ribs) {
    ribs->Clear();
    tagGUnitVector n{}, u{}, v{};
    if (!UnitFrom(plane_.normal[0], plane_.normal[1], plane_.normal[2], &n) ||
        !UnitFrom(plane_.xDirection[0], plane_.xDirection[1], plane_.xDirection[2], &u))
        return kFeatureErrorGeneric;
    // The cross product of normal and x direction points across the rib. For a normal along z and
    // an x direction along x it is y, or minus y when flag0 is set.
    const double cx = n.y * u.z - n.z * u.y, cy = n.z * u.x - n.x * u.z, cz = n.x * u.y - n.y * u.x;
    const double s = plane_.flag0 ? -1.0 : 1.0;
    if (!UnitFrom(s * cx, s * cy, s * cz, &v)) return kFeatureErrorGeneric;
    const double r = bossDiameter_ / 2;
    const double reach = r + ribShoulder_;
    const double tanGrade = std::tan(ribGrade_);
    const tagGPosition p0 = ribOffset_ > kBossSmallLength ? Along(bossLocation_, d, ribOffset_) : bossLocation_;
    // The bottom line slopes along d by the grade over its full reach. With a diameter of 10 and a
    // shoulder of 3 the reach is 8, and a grade whose tangent is 0.25 puts p2 at 8 outwards and 2
    // further along d than p0.
    const tagGPosition p2 = Along(Along(p0, u, reach), d, tanGrade * reach);
    // With an offset in use, the subtraction makes up for p0 having moved, so the rib ends level
    // with the boss: for a distance of 100 and an offset of 20, p0 lies at 20 and p3 at 20 + 80 =
    // 100.
    const tagGPosition p3 = Along(p0, d, throughAllDistance_ - ribOffset_);
    const double height = Distance(p3, p0);
    // How much further out the far end of the outer line lies. With no grade, a height of 80 and a
    // taper whose tangent is 0.1 it is 8, so a reach of 8 gives p4 at 16. A zero taper gives 0 and
    // an outer line parallel to the axis.
    const double x = (height - tanGrade * ribShoulder_) * std::tan(ribTaperAngle_);
    const tagGPosition p4 = Along(p3, u, reach + x);
    // The profile must bound a face: its outer ends beyond the axis and the
    // bottom above the far end, not crossing.
    if (!(reach > tolerance_) || !(reach + x > tolerance_) || !(throughAllDistance_ - ribOffset_ > tolerance_) ||
        !(height - tanGrade * reach > tolerance_) || !Finite(p2) || !Finite(p4))
        return kFeatureErrorGeneric;

    // Each line starts where the one before ends, so the four close into a loop. Their order is
    // also the index into kSideLabels further down, so the two tables have to change together.
    const tagGPosition ends[kRibSideLines][2] = {{p0, p2}, {p2, p4}, {p4, p3}, {p3, p0}};
    // Sized in advance and kept outside the loop, so that the curves still exist when the wire
    // body is made from their tags.
    std::vector<pf::TempEntity> curves(kRibSideLines);
    std::vector<int> curveTags;
    std::vector<GM_interval_t> intervals;
    for (const auto& line : ends) {
        tagGUnitVector along{};
        if (!UnitFrom(line[1].x - line[0].x, line[1].y - line[0].y, line[1].z - line[0].z, &along))
            return kFeatureErrorGeneric;
        double bounds[2] = {0.0, 0.0};
        pf::TempEntity& curve = curves[curveTags.size()];
        if (int err = pf::MakeLineCurve(line[0], along, curve.Out(), bounds)) return err;
        double t[2] = {0.0, 0.0};
        if (int err = ParametriseLineEnds(line[0], line[1], curve.Tag(), t)) return err;
        curveTags.push_back(curve.Tag());
        intervals.push_back(GM_interval_t{{t[0], t[1]}});
    }
    pf::TempEntity wire, rib;
    std::vector<int> wireEdges, curveOfEdge;
    if (int err = pf::CurvesMakeWireBodyIndexed(curveTags, intervals, kBossWireTolerance, wire.Out(), wireEdges,
                                                curveOfEdge))
        return err;
    if (int err = pf::MinimumBodyCreate(rib.Out())) return err;
    for (int e : wireEdges)
        if (!pf::AddEdgeToWireBody(rib.Tag(), e, false, true, nullptr)) return kFeatureErrorGeneric;
    if (int err = pf::SheetFitGeometry(rib.Tag())) return err;
    // Read before the sweep, while the sheet has nothing but its own faces. Afterwards they are
    // one broad side of the rib.
    std::vector<int> startFaces;
    if (int err = pf::BodyAskFaces(rib.Tag(), startFaces)) return err;
    if (startFaces.empty()) return kFeatureErrorGeneric;
    // Moving the sheet by half the thickness and sweeping back by the whole centres the rib on the
    // axis: for a thickness of 4 it runs from +2 to -2 along v.
    if (int err = pf::BodyTranslate(rib.Tag(), Scaled(v, ribThickness_ / 2))) return err;
    std::vector<int> sideFaces, sources;
    if (int err = pf::BodySweep(rib.Tag(), Scaled(v, -ribThickness_), sideFaces, sources)) return err;
    pf::DebugCheckBodyUnused(rib.Tag(), "FirstRib");

    std::vector<int> all;
    if (int err = pf::BodyAskFaces(rib.Tag(), all)) return err;
    for (int f : startFaces)
        if (pf::SetLabel(f, kRibLabelSide)) return kFeatureErrorGeneric;
    // Collects both broad sides for the draft: the starting face, and the opposite one found as
    // the first face that is neither swept nor a starting face.
    std::vector<int> broad = startFaces;
    for (int f : all)
        if (!Contains(sideFaces, f) && !Contains(startFaces, f)) {
            if (pf::SetLabel(f, kRibLabelOtherSide)) return kFeatureErrorGeneric;
            broad.push_back(f);
            break;
        }
    // In the order of the profile lines in ends. The zero stands for the far end line P4-P3, which
    // the loop skips.
    static const int kSideLabels[kRibSideLines] = {kRibLabelBottom, kRibLabelOuter, 0, kRibLabelInner};
    int outerFace = 0;
    for (int line = 0; line < kRibSideLines && line < static_cast<int>(sideFaces.size()); ++line) {
        if (line == kRibUnlabelledLine) continue;
        const tagGPosition& a = ends[line][0];
        const tagGPosition& b = ends[line][1];
        // The profile lies at the middle of the thickness, so both ends of a line lie on the face
        // swept from it. Both are needed because a corner belongs to two faces: p2 is on the
        // bottom and the outer face, but just the bottom also holds p0. This must come before the
        // draft and the turn, which move the faces away from these points.
        for (int f : sideFaces) {
            std::vector<int> at;
            if (pf::FaceContainsVectors(f, {a, b}, at) || at.size() != 2 || !at[0] || !at[1]) continue;
            if (pf::SetLabel(f, kSideLabels[line])) return kFeatureErrorGeneric;
            if (kSideLabels[line] == kRibLabelOuter) outerFace = f;
            break;
        }
    }
    std::vector<int> draftFaces = broad;
    // An outer face that has its own taper angle already leans and is left out of the draft.
    // Without a taper it is drafted like the broad sides.
    if (std::fabs(ribTaperAngle_) < kBossSmallAngle && outerFace) draftFaces.push_back(outerFace);
    // Drafting the first rib before it is copied means that the copies come out drafted too.
    if (draftStatus_ && draftAngle_ > kBossSmallAngle)
        if (int err = TaperFaces(draftFaces, tagGUnitVector{-d.x, -d.y, -d.z})) return err;

    // The first rib turned to its place, then its copies around the axis.
    auto turn = [&](int body, double angle) -> int {
        // The axis of rotation is the plane's normal through the boss location, so the ribs turn
        // about the centre of the boss and not about the origin of the plane.
        const GTransform t = McMakeRotationAboutLine(angle, n, bossLocation_);
        pf::TempEntity transform;
        if (int err = pf::TransformCreate(t, transform.Out())) return err;
        return pf::BodyTransform(body, transform.Tag(), kBossMoveTolerance);
    };
    // The first rib is turned before it is copied, so the copies' angles count from its final
    // place. With four ribs and a rotation of 0.1 the ribs stand at 0.1 plus 0, pi/2, pi and 3
    // pi/2.
    if (int err = turn(rib.Tag(), rotationAngle_)) return err;
    const int count = std::max(ribCount_, 1);
    // These are plain tags with no owner, so each error return in the loop has to delete them by
    // hand. The first rib and the copy in progress are held by TempEntity.
    std::vector<int> copies;
    for (int k = 1; k < count; ++k) {
        pf::TempEntity copy;
        if (int err = pf::Copy(rib.Tag(), copy.Out())) {
            pf::DeleteEntities(copies);
            return err;
        }
        if (int err = turn(copy.Tag(), k * 2 * std::numbers::pi / count)) {
            pf::DeleteEntities(copies);
            return err;
        }
        pf::DebugCheckBodyUnused(copy.Tag(), "RibCopy");
        copies.push_back(copy.Release());
    }
    // The first rib goes in at index 0 and the copies follow by angle, which fixes their rib
    // codes. From here the caller's list owns the bodies, so a failure in naming still gets them
    // deleted.
    ribs->Add(rib.Release());
    for (int c : copies) ribs->Add(c);
    if (feature_ && FAILED(NameRibFaces(*ribs))) return kFeatureErrorGeneric;
    return 0;
}

// Imprints boss and part on each other, chooses the boss's face sets on the far side of the part,
// and unites the two with those sets left out. The result stays in targetBody_.
int SmartBossBuilder::JoinBossToTarget() {
    xp::TrackPairs pairs;
    bool accepted = false;
    const int imprinted = xp::ImprintBodiesTracked(targetBody_, bossBody_, &pairs, &accepted);
    // Tested before the imprint's own error: a boss that shares no edge with the part cannot be
    // joined to it, and this gets a code of its own.
    if (accepted || (pairs.targetEdges.empty() && pairs.toolEdges.empty())) return GM_ERR_bool_accepted;
    if (imprinted) return imprinted;
    // The edges where boss and part meet are labelled on both bodies, so whichever of each pair is
    // left after the union can be found by RoundBossEdges.
    for (int e : pairs.targetEdges)
        if (pf::SetLabel(e, kBossLabelEdge)) return kFeatureErrorGeneric;
    for (int e : pairs.toolEdges)
        if (pf::SetLabel(e, kBossLabelEdge)) return kFeatureErrorGeneric;
    xp::BooleanResults sets;
    if (int err = xp::ImprintToolEdges(targetBody_, bossBody_, pairs, GM_boolean_unite, &sets)) return err;
    // The boss's face sets beyond the part: those holding its end cap and
    // not its base are chosen; without any, those without the base.
    std::vector<int> caps, bases;
    if (pf::AskLabelledEntities(bossBody_, kBossLabelEndCap, caps) ||
        pf::AskLabelledEntities(bossBody_, kBossLabelBase, bases))
        return kFeatureErrorGeneric;
    auto holds = [](const std::vector<int>& set, const std::vector<int>& labelled) {
        return std::any_of(set.begin(), set.end(), [&](int f) { return Contains(labelled, f); });
    };
    std::vector<int> chosen;
    for (const auto& group : sets.first)
        if (!group.faces.empty() && holds(group.faces, caps) && !holds(group.faces, bases))
            chosen.push_back(group.faces.front());
    if (chosen.empty())
        for (const auto& group : sets.first)
            if (!group.faces.empty() && !holds(group.faces, bases)) chosen.push_back(group.faces.front());
    if (chosen.empty()) return kFeatureErrorGeneric;
    std::vector<int> targetFaces, toolFaces;
    // Both face lists are read after the imprint, because it splits faces and a list taken earlier
    // would lack the new pieces.
    if (int err = pf::BodyAskFaces(targetBody_, targetFaces)) return err;
    if (int err = pf::BodyAskFaces(bossBody_, toolFaces)) return err;
    // Tells the boolean which edges and vertices of the two bodies coincide. Entries with the same
    // index in the target and tool lists form a pair, and a surplus on either side is ignored.
    std::vector<BooleanMatchRecord> matches;
    for (size_t k = 0; k < pairs.targetEdges.size() && k < pairs.toolEdges.size(); ++k)
        matches.push_back({1, pairs.targetEdges[k], pairs.toolEdges[k], GM_boolean_match_style, kBossMatchTolerance});
    for (size_t k = 0; k < pairs.targetVertices.size() && k < pairs.toolVertices.size(); ++k)
        matches.push_back(
            {1, pairs.targetVertices[k], pairs.toolVertices[k], GM_boolean_match_style, kBossMatchTolerance});
    xp::FaceBooleanOptions options;
    options.function = GM_boolean_unite;
    options.selectedFaces = chosen;
    // The chosen sets are the boss beyond the part: they go, the boss from
    // its profile plane to the part stays.
    options.selection = GM_boolean_select_exclude;
    options.matches = &matches;
    // Counts all the match records, vertices as well as edges: three pairs of edges and three of
    // vertices give 6.
    options.commonEdgePairs = static_cast<int>(matches.size());
    options.notSheetMetal = true;
    options.newRoute = true;
    int status = 0;
    std::vector<int> reports, results;
    const int err = xp::FaceBoolean(targetFaces, toolFaces, options, &status, &reports, results);
    if (err) return err;
    if (status == GM_boolean_result_failed)
        return !reports.empty() && reports.front() ? reports.front() : GM_boolean_result_failed;
    // The union has to leave a single body. A part that falls into pieces, or no result at all, is
    // refused.
    if (results.size() != 1) return kFeatureErrorGeneric;
    if (pf::IsEntity(bossBody_)) pf::DeleteIfAlive(bossBody_);
    bossBody_ = 0;  // consumed
    return 0;
}

int SmartBossBuilder::RoundBossEdges() {
    std::vector<int> labelled;
    // The edges have to be collected before the temporary attributes are deleted below, since they
    // are found by their label.
    if (pf::AskLabelledEntities(targetBody_, kBossLabelEdge, labelled) != 0) return E_FAIL;
    TAG_LIST edges;
    for (int e : labelled)
        if (pf::IsOfClass(e, GM_CLASS_edge)) edges.Add(e);
    // The build's temporary attributes go before the round: the round
    // pipeline marks the edges it works on with the same definitions.
    DeleteAMRMTemporaryAttributes(targetBody_);
    ComPtr<IUnknown> domain;
    int id = 0;
    if (feature_ && FAILED(NamingContext(domain.ReleaseAndGetAddressOf(), &id))) return E_FAIL;
    // The round names its faces after the faces each edge runs between: the
    // boss's faces without a key of their own (its base) take the result's
    // names first, as the recompute gives them afterwards anyway.
    if (feature_ && FAILED(pf::NameResultBody(domain.Get(), targetBody_, id))) return E_FAIL;
    RoundOptions options;
    JMGetDefaultRoundOptions(&options);
    double kind = kBossRoundKind;
    double radius = roundRadius_;
    int warning = 0;
    TAG_LIST blends;
    const HRESULT hr = JMApiRound(domain.Get(), 1, &edges, &kind, &radius, 0, nullptr, 0, nullptr, &options,
                                  targetBody_, &featureError_, &warning, id, 0, kBossRoundCaller, 0, nullptr, 0,
                                  nullptr, nullptr, &blends, nullptr, nullptr, nullptr);
    // A round that succeeds with a warning still counts as success. The warning is put in
    // featureError_ unless an error is already there.
    if (SUCCEEDED(hr)) {
        if (featureError_ == 0 && warning) featureError_ = warning;
        return 0;
    }
    // Rounds that cannot be made do not undo the boss. With no error, or with the one for edges
    // the pipeline could not take, and no warning, the failure becomes a feature warning and the
    // body stays with sharp edges. Other failures are returned and end the build.
    if ((featureError_ == 0 || featureError_ == kBossRoundNotFound) && warning == 0) {
        featureError_ = kBossWarningRound;
        return 0;
    }
    return hr;
}

// Runs the steps in a fixed order: boss, ribs, join, hole, rounds. The return value is the code of
// the step that failed, while featureError_ holds what the feature is to show. It does not restore
// the part after a failure; api_create_SmartBoss does that with a partition mark.
int SmartBossBuilder::Create() {
    featureError_ = 0;
    tagGUnitVector direction{0, 0, 0};
    // Any other side leaves the direction at zero, which CreateCentralBoss refuses as having no
    // length. Ribs and hole use this vector without normalising it, so their lengths are right for
    // a plane normal of unit length.
    if (side_ == kSideLeft || side_ == kSideRight) {
        const double s = side_ == kSideLeft ? -1.0 : 1.0;
        direction = {s * plane_.normal[0], s * plane_.normal[1], s * plane_.normal[2]};
    }
    if (const int refused = CheckParameters()) {
        featureError_ = refused;
        return kFeatureErrorGeneric;
    }
    if (int err = CreateCentralBoss(direction)) {
        featureError_ = kBossErrorCentral;
        return err;
    }
    if (ribStatus_) {
        RibBodies ribs;
        if (int err = CreateRibs(direction, &ribs.list)) {
            featureError_ = kBossErrorRibs;
            return err;
        }
        const GM_boolean_o10_t unite =
            pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false);
        for (int k = 0; k < ribs.list.Count(); ++k) {
            int rib = ribs.list[k];
            const int err = BooleanWithTool(bossBody_, &rib, unite);
            if (!rib) ribs.list.Remove(ribs.list[k]);
            if (err) {
                featureError_ = pf::FeatureErrorFromKernelError(err);
                return err;
            }
        }
        pf::DebugCheckBodyUnused(bossBody_, "RibbedCentralBoss");
    }
    std::vector<int> edges;
    if (pf::BodyAskEdges(bossBody_, edges) || edges.empty()) return kFeatureErrorGeneric;
    // Done once the ribs are in, so that their edges are labelled for the rounds along with those
    // of the cylinder.
    for (int e : edges)
        if (pf::SetLabel(e, kBossLabelEdge)) return kFeatureErrorGeneric;
    if (int err = JoinBossToTarget()) {
        featureError_ = kBossErrorJoin;
        return err;
    }
    // The hole is cut after the join, so it can pass through the boss and the part together.
    if (holeStatus_) {
        int tool = 0;
        if (int err = CreateMountingHole(direction, &tool)) {
            featureError_ = kBossErrorHole;
            return err;
        }
        pf::TempEntity held(tool);
        const GM_boolean_o10_t subtract =
            pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, true, false, false);
        int t = tool;
        const int err = BooleanWithTool(targetBody_, &t, subtract);
        // A zero tag means that the boolean has consumed the tool, so the holder must let go of
        // it. After a failure the holder keeps the tool and deletes it.
        if (!t) held.Release();
        if (err) {
            featureError_ = pf::FeatureErrorFromKernelError(err);
            return err;
        }
        pf::DebugCheckBodyUnused(targetBody_, "RibbedHoledCentralSmartBoss");
    }
    if (roundStatus_ && RoundBossEdges() != 0) return kFeatureErrorGeneric;
    // Removes the labels the build has set. RoundBossEdges has already done this once when rounds
    // were asked for, but the round pipeline marks edges with the same definitions.
    return DeleteAMRMTemporaryAttributes(targetBody_);
}

extern "C" HRESULT api_create_SmartBoss(SmartBossPlane plane, int side, double rotationAngle,
                                        tagGPosition bossLocation, double boss_dia, int hole_status, double hole_dia,
                                        double hole_depth, int draft_status, double draft_angle, int round_status,
                                        double round_radius, int rib_status, int rib_count, double rib_thickness,
                                        double rib_taperangle, double rib_offset, double rib_shoulder,
                                        double rib_grade, int targetBody) {
    if (side != kSideLeft && side != kSideRight) return E_INVALIDARG;
    // A body of another document is refused before anything changes.
    if (!pf::EntryCheck("api_create_SmartBoss").Entities({targetBody})) return E_INVALIDARG;
    SmartBossParameters p;
    p.bossDiameter = boss_dia;
    p.holeStatus = hole_status;
    p.holeDiameter = hole_dia;
    p.holeDepth = hole_depth;
    p.draftStatus = draft_status;
    p.draftAngle = draft_angle;
    p.roundStatus = round_status;
    p.roundRadius = round_radius;
    p.ribStatus = rib_status;
    p.ribCount = rib_count;
    p.ribThickness = rib_thickness;
    p.ribTaperAngle = rib_taperangle;
    p.ribOffset = rib_offset;
    p.ribShoulder = rib_shoulder;
    p.ribGrade = rib_grade;
    // A build that fails leaves the part as it was.
    int partition = 0;
    pf::PartitionMark mark;
    // The mark has to be set before the builder touches the part, as it is the state that a failed
    // build returns to. If it cannot be set, nothing is built.
    if (pf::AskPartition(targetBody, &partition) || mark.Make(partition)) return E_FAIL;
    SmartBossBuilder builder;
    builder.Init();
    // Without a feature the builder skips all persistent naming, so the profile id of -1 never
    // gets into a key.
    builder.SetParameters(nullptr, -1, plane, side, rotationAngle, bossLocation, p, targetBody);
    const int result = builder.Create();
    // Called on success and failure alike, because the builder's destructor does not delete the
    // plane.
    builder.DeleteReferencePlane();
    if (result) {
        // The builder is destroyed after this roll-back, so the delete in its destructor has to
        // cope with a boss body that no longer exists.
        mark.Goto();
        return E_FAIL;
    }
    return S_OK;
}
