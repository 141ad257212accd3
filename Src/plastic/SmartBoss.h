// The smart boss: a mounting boss of a plastic part grown from a point of a
// profile into the part, with an optional mounting hole, radial ribs, a draft
// of its faces and rounds of its new edges. The builder works on the part
// body in place; the recompute and the update functions read the boss's
// parameters from the host's data object and its 2-D element.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <string>
#include <vector>

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

// The profile's plane as the boss reads it: the host's plane record (root
// point, normal, u direction; flag0 is the reverse-v flag).
using SmartBossPlane = HostPlaneRecord;

// Feature errors of the smart boss.
inline constexpr int kBossErrorSide = 22;         // the side is neither 1 nor 2
inline constexpr int kBossErrorData = 3516;       // the data object is missing
inline constexpr int kBossErrorCentral = 3517;    // the central boss could not be made
inline constexpr int kBossErrorHole = 3518;       // the mounting hole could not be made
inline constexpr int kBossErrorRibs = 3519;       // the ribs could not be made
inline constexpr int kBossWarningRound = 3501;    // warning: the rounds failed, the boss is kept
inline constexpr int kBossErrorJoin = 42012;      // the boss does not join the part

// Integer labels of the build (the feature utilities' label attribute).
inline constexpr int kBossLabelEdge = 0;      // every edge to round
inline constexpr int kBossLabelBase = 1;      // the boss's face on the profile plane
inline constexpr int kBossLabelEndCap = 6;    // the boss's far face
inline constexpr int kRibLabelBottom = 109;   // through P0 and P2
inline constexpr int kRibLabelOuter = 110;    // through P2 and P4
inline constexpr int kRibLabelInner = 111;    // through P0 and P3, along the axis
inline constexpr int kRibLabelSide = 112;     // the profile sheet's broad side
inline constexpr int kRibLabelOtherSide = 113;

// Entity codes of the persistent names.
inline constexpr int kBossCodeEndCap = 100;
inline constexpr int kBossCodeSide = 101;
inline constexpr int kBossCodeHoleEnd = 102;
inline constexpr int kBossCodeHoleBase = 103;
inline constexpr int kBossCodeHoleSide = 104;
// The rib code of rib k: 105 to 108 for the first four, then 114 upward.
int SmartBossRibCode(int rib);

inline constexpr const char* kSmartBossBindFunction = "JMSmartBossFeatureEntitiesBindFunction";

// The key of a smart boss's persistent name: little-endian 32-bit integers
// {1, profile id, entity code[, rib code]}.
struct SmartBossKey {
    std::uint8_t bytes[16];
    int length;  // 12, or 16 with a rib code
};
SmartBossKey MakeSmartBossKey(int profileId, int code);
SmartBossKey MakeSmartBossKey(int profileId, int code, int ribCode);

// The parameters of one boss, as the data object holds them.
struct SmartBossParameters {
    double bossDiameter = 0.0;
    int holeStatus = 0;
    double holeDiameter = 0.0;
    double holeDepth = 0.0;
    int draftStatus = 0;
    double draftAngle = 0.0;
    int roundStatus = 0;
    double roundRadius = 0.0;
    int ribStatus = 0;
    int ribCount = 0;
    double ribThickness = 0.0;
    double ribTaperAngle = 0.0;
    double ribOffset = 0.0;
    double ribShoulder = 0.0;
    double ribGrade = 0.0;
};

class SmartBossBuilder {
public:
    SmartBossBuilder() { Init(); }
    ~SmartBossBuilder();
    SmartBossBuilder(const SmartBossBuilder&) = delete;
    SmartBossBuilder& operator=(const SmartBossBuilder&) = delete;

    void Init();
    // The rotation angle is negated here when the plane's v runs reversed.
    void SetParameters(IUnknown* feature, int profileId, const SmartBossPlane& plane, int side, double rotationAngle,
                       const tagGPosition& bossLocation, const SmartBossParameters& p, int targetBody);
    // 0 on success; else a kernel error or 3, with the feature error saying why.
    int Create();
    void DeleteReferencePlane();
    int FeatureError() const { return featureError_; }

    // The steps of Create.
    int CreateCentralBoss(const tagGUnitVector& direction);
    int CreateRibs(const tagGUnitVector& direction, TAG_LIST* ribs);
    int JoinBossToTarget();
    int CreateMountingHole(const tagGUnitVector& direction, int* tool);
    int RoundBossEdges();
    HRESULT NameEntity(IUnknown* domain, int featureId, int entity, const SmartBossKey& key);
    HRESULT NameCentralBossFaces(int endCap, const std::vector<int>& sideFaces);
    HRESULT NameMountingHoleFaces(int endFace, const std::vector<int>& sideFaces, const std::vector<int>& baseFaces);
    HRESULT NameRibFaces(const TAG_LIST& ribs);

private:
    // The boss's parameters refused before any kernel call: the step's code,
    // or 0 when they can be built.
    int CheckParameters() const;
    int TaperFaces(const std::vector<int>& faces, const tagGUnitVector& direction);
    // A disc sheet of the radius on the plane at the boss location (its
    // faces the base faces), and the disc made a solid along the vector in
    // place: its side faces and the faces that are neither.
    int MakeDisc(double radius, int* body, std::vector<int>& baseFaces);
    int SweepDisc(int body, const tagGVector& along, const std::vector<int>& baseFaces, std::vector<int>& sideFaces,
                  std::vector<int>& otherFaces);
    HRESULT NamingContext(IUnknown** domain, int* featureId);

    IUnknown* feature_ = nullptr;
    SmartBossPlane plane_{};
    int referencePlane_ = 0;
    tagGPosition bossLocation_{};
    double rotationAngle_ = 0.0;
    int side_ = 0;
    double throughAllDistance_ = 0.0;
    double bossDiameter_ = 0.0;
    int holeStatus_ = 0;
    double holeDiameter_ = 0.0;
    double holeDepth_ = 0.0;
    int draftStatus_ = 0;
    double tolerance_ = 0.0;
    double draftAngle_ = 0.0;
    int roundStatus_ = 0;
    double roundRadius_ = 0.0;
    int ribStatus_ = 0;
    int ribCount_ = 0;
    double ribThickness_ = 0.0;
    double ribTaperAngle_ = 0.0;
    double ribOffset_ = 0.0;
    double ribShoulder_ = 0.0;
    double ribGrade_ = 0.0;
    int targetBody_ = 0;
    int bossBody_ = 0;
    int featureError_ = 0;
    int profileId_ = -1;
};

// The parameters of a line between two of its points.
int ParametriseLineEnds(const tagGPosition& start, const tagGPosition& end, int curve, double interval[2]);

// The 2-D record of the boss on the profile: through the profile's feature
// context (its first member's members), else through IJSmartBoss2dSource.
HRESULT GetSmartBoss2dData(IJProfile* profile, SmartBoss2dData* out);

// The test-case journal under debug flag 5: the boss's parameters and the
// part body before the build, in the private diagnostics directory.
HRESULT JMWriteSmartBossTestInput(const SmartBossPlane& plane, int side, double rotationAngle,
                                  const tagGPosition& bossLocation, const SmartBossParameters& p, int targetBody);
// The line that registers a case with the test harness.
std::string JMFormatSmartBossCatalogueLine(const std::string& caseName);

extern "C" {
HRESULT api_create_SmartBoss(SmartBossPlane plane, int side, double rotationAngle, tagGPosition bossLocation,
                             double boss_dia, int hole_status, double hole_dia, double hole_depth, int draft_status,
                             double draft_angle, int round_status, double round_radius, int rib_status,
                             int rib_count, double rib_thickness, double rib_taperangle, double rib_offset,
                             double rib_shoulder, double rib_grade, int targetBody);
HRESULT JMSmartBossAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* passThrough);
HRESULT JMPropsToSmartBossDataUpdateFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
HRESULT JMSmartBossDataToSmartBoss2dUpdateFunc(int count, AssocArg* inputs, IUnknown* context,
                                               IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
HRESULT JMSMartBossGroupFeatureFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* passThrough);
}
