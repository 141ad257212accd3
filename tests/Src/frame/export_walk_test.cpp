// The export list walked for the entries that take kernel entities: each is
// called from the document "here" (its partition current) with entities of
// the document "there", and both documents must be exactly as they were
// (same bodies, volumes and faces, and no change since a partition mark made
// just before the call). Every C entry of the export list is named in one
// table: walked, or left out with its reason, so a new entry must be placed.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "base_block.h"
#include "blend/Rounds.h"
#include "curve/DerivedCurve.h"
#include "curve/KeypointCurve.h"
#include "extrude/ExtrudeRecords.h"
#include "extrude/FromTo.h"
#include "faceedit/FaceChange.h"
#include "frame/InputGuards.h"
#include "frame/KernelHelpers.h"
#include "frame/TokenAttributes.h"
#include "hole/HoleAttribute.h"
#include "hole/HoleFeature.h"
#include "loft/CurveSimplify.h"
#include "loft/LoftEdgeOps.h"
#include "loft/LoftWires.h"
#include "pattern/PatternAttributes.h"
#include "plastic/LipFeature.h"
#include "plastic/RibBuilder.h"
#include "plastic/SmartBoss.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/OffsetSurface.h"
#include "surface/SurfaceBounded.h"
#include "sweep/MultiSweepHelpers.h"
#include "sweep/SweepAlongWire.h"
#include "thin/NormalToFace.h"
#include "thin/NtfNaming.h"
#include "thin/TagAttributes.h"
#include "thin/ThinFeature.h"
#include "thin/ThinWall.h"
#include <tarnbrook/simplify.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace tbhost;

namespace {

// A sizeof on an incomplete type makes the requirement fail, so a class that is only forward
// declared answers false instead of stopping the build. In Arg such a pointee is then not taken
// for a host object and gets the zeroed record. The answer for one type must be the same at every
// use, so the header that completes a type has to come before the table of entries.
template <typename T>
concept WalkComplete = requires { sizeof(T); };

// What an argument of a walked entry is given: nothing (zero, an empty
// list, a zeroed record), the count 1, or entities of the other document.
enum class WalkArg { One, Body, Face, Edge, Vertex, Faces, Edges };

// Tags of one document's part. The single face and edge are the first items of the lists, so a row
// that asks for Face and a row that asks for Faces meet on the same entity. Zero means not filled
// yet; SetUp fills them all before a test body runs.
struct WalkEntities {
    int body = 0, face = 0, edge = 0, vertex = 0;
    std::vector<int> faces, edges;
};

// The arguments of one call, built from the entry's own parameter types:
// integers and integer pointers carry an entity (or 1) where the entry's
// row puts one, tag lists the entity lists, every other pointer a zeroed
// record (a host object: null), references and values their zero.
class WalkArgs {
public:
    // The keys of the map are zero-based parameter positions. The entities are held by reference,
    // so they must outlive this object; the lambda made by Walk keeps to that, because it builds
    // the arguments and makes the call within one invocation.
    WalkArgs(const WalkEntities& e, std::map<int, WalkArg> at) : e_(e), at_(std::move(at)) {
        std::memset(zero_.data(), 0, zero_.size());
    }
    // The branch is picked at compile time from the exact parameter type, with the pointer and
    // then const stripped for the pointee tests. For JMDeleteFacesAndHealWounds with the row {0
    // Body, 1 Faces}, parameter 0 becomes the body tag, parameter 1 points to a list of all faces,
    // and the integer pointers at 2 and 3 point to slots that hold 0. Pointers returned here lead
    // into this object, so it must live until the call has returned.
    template <typename T>
    T Arg(int i) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        // This test has to come before the integral one, since bool is an integral type too. A
        // flag is therefore false even if the row names its position.
        if constexpr (std::is_same_v<T, bool>) {
            return false;
        } else if constexpr (std::is_integral_v<T>) {
            // A position that the row does not name gives 0 here, so counts, options and entities
            // not under test all start as zero.
            return static_cast<T>(Value(i));
        } else if constexpr (std::is_floating_point_v<T> || std::is_enum_v<T>) {
            // The row is not consulted for lengths, angles and options: they are 0.0 or the
            // enumerator with the value 0, if there is one.
            return T{};
        } else if constexpr (std::is_pointer_v<T>) {
            if constexpr (std::is_same_v<P, int>) {
                // Each position has a slot of its own, so two output pointers of one entry never
                // share storage, and what the entry writes through one cannot change what it reads
                // through another. The index is not checked against the 64 slots, so a walked
                // entry may have at most 64 parameters.
                ints_[static_cast<size_t>(i)] = Value(i);
                return &ints_[static_cast<size_t>(i)];
            } else if constexpr (std::is_same_v<P, TAG_LIST>) {
                // The list is stored in the slot of its position rather than returned as a
                // temporary, because the entry receives its address. A position the row leaves out
                // still gets a valid pointer, to an empty list.
                lists_[static_cast<size_t>(i)] = List(i);
                return &lists_[static_cast<size_t>(i)];
            } else if constexpr (std::is_void_v<P> || std::is_same_v<P, std::FILE>) {
                // An untyped pointer tells nothing of the size or layout it needs, and zeroed
                // bytes are not an open stream, so both kinds get null.
                return nullptr;
            } else if constexpr (WalkComplete<P> && std::is_polymorphic_v<P>) {
                // No constructor has run on the zeroed buffer, so a virtual call through it would
                // have no valid table to use. Null is a value the entry can test for.
                return nullptr;  // a host object
            } else {
                // All record pointers of one call share this buffer, so a record the entry fills
                // is also seen through its other record pointers. A pointer to a pointer lands
                // here as well and reads as the address of a null pointer; a character pointer
                // reads as an empty string. The pointee has to fit into 1 << 14 = 16384 bytes.
                return reinterpret_cast<T>(zero_.data());
            }
        } else if constexpr (std::is_lvalue_reference_v<T>) {
            // The reference must outlive this function, hence the static object. There is one for
            // each parameter type, made on first use and then shared by later calls with that
            // type, so a value written into it stays there, unlike the slots of this object.
            static std::remove_cvref_t<T> none{};
            return none;
        } else {
            return T{};
        }
    }

private:
    // The plural roles answer with the first entity of their list. A row can thus say Faces
    // whether the entry takes a list or a single integer at that position.
    int Value(int i) const {
        auto it = at_.find(i);
        if (it == at_.end()) return 0;
        // There is no default case, so a compiler that warns about unhandled enumerators can point
        // here when a role is added. The return after the switch covers a value outside the
        // enumeration.
        switch (it->second) {
            case WalkArg::One: return 1;
            case WalkArg::Body: return e_.body;
            case WalkArg::Face: case WalkArg::Faces: return e_.face;
            case WalkArg::Edge: case WalkArg::Edges: return e_.edge;
            case WalkArg::Vertex: return e_.vertex;
        }
        return 0;
    }
    TAG_LIST List(int i) const {
        auto it = at_.find(i);
        if (it == at_.end()) return TAG_LIST();
        // Only the two edge roles select the edges; every other role at a list position gives the
        // faces. Edge in a list position means the whole edge list, not a list of one.
        const std::vector<int>& v = it->second == WalkArg::Edges || it->second == WalkArg::Edge ? e_.edges : e_.faces;
        return TAG_LIST(static_cast<int>(v.size()), v.data());
    }
    // A reference to the caller's entities, not a copy.
    const WalkEntities& e_;
    std::map<int, WalkArg> at_;
    // Slots for integer pointers, indexed by parameter position. They are filled when the argument
    // is built and may be overwritten by the entry; a new object for each call brings them back to
    // zero.
    std::array<int, 64> ints_{};
    std::array<TAG_LIST, 64> lists_{};
    // Aligned for the strictest ordinary type, because its start is handed out as the address of
    // records of many types.
    alignas(std::max_align_t) std::array<unsigned char, 1 << 14> zero_{};
};

// Pairs each parameter type with its position, so Arg knows both what to build and which item of
// the row applies. The result is dropped on purpose: an entry may refuse or accept what it gets,
// and the walk judges only the state of the documents afterwards. The order in which arguments are
// built is unspecified, which does no harm since each one fills only its own slot.
template <typename R, typename... A, size_t... I>
void WalkInvoke(R (*fn)(A...), WalkArgs& args, std::index_sequence<I...>) {
    (void)fn(args.template Arg<A>(static_cast<int>(I))...);
}

using WalkCall = std::function<void(const WalkEntities&)>;

// Deduces the signature from the function itself and hides it behind WalkCall, so entries of
// different shapes fit in one table. The row is not checked against the signature: a position past
// the last parameter, or one that falls on a record pointer, a flag or a floating value, is never
// read. When the parameters of an entry change, its row must be counted again.
template <typename R, typename... A>
WalkCall Walk(R (*fn)(A...), std::map<int, WalkArg> at) {
    return [fn, at](const WalkEntities& e) {
        // The arguments are built anew on every invocation, so integers, lists and records written
        // by an earlier call do not reach this one.
        WalkArgs args(e, at);
        WalkInvoke(fn, args, std::index_sequence_for<A...>{});
    };
}

using WArg = WalkArg;

// The walked entries, by family: each given entities of the other document
// where it takes them.
std::map<std::string, WalkCall> WalkedEntries() {
    // Both positions get the same tag, so target and profile are one and the same body of the
    // other document. Walk takes the row by value, so each entry that uses it keeps its own copy.
    const std::map<int, WalkArg> targetAndProfile{{0, WArg::Body}, {1, WArg::Body}};
    // The map is walked in the order of the names, not of the families below: uppercase sorts
    // before lowercase, so ImprintCurvesAndName is called first and the api_ entries last. If a
    // name is given two rows, the map keeps just one of them.
    return {
        // extent drivers and tool builders of extrusions
        {"QX_finite_linear", Walk(QX_finite_linear, targetAndProfile)},
        {"QX_infinite_linear", Walk(QX_infinite_linear, targetAndProfile)},
        {"QX_finite_revolved", Walk(QX_finite_revolved, targetAndProfile)},
        {"QX_base_extrude_finite", Walk(QX_base_extrude_finite, {{0, WArg::Body}})},
        {"QX_base_revolve_finite", Walk(QX_base_revolve_finite, {{0, WArg::Body}})},
        {"QX_finite_linear_closed", Walk(QX_finite_linear_closed, targetAndProfile)},
        {"QX_finite_revolved_closed", Walk(QX_finite_revolved_closed, targetAndProfile)},
        {"QX_linear_open", Walk(QX_linear_open, {{0, WArg::Body}, {1, WArg::Body}, {2, WArg::Vertex}})},
        {"QX_extend_and_close_off", Walk(QX_extend_and_close_off, {{0, WArg::Body}, {2, WArg::Vertex}})},
        {"QX_FromCSGToCSG", Walk(QX_FromCSGToCSG, {{0, WArg::Body}, {1, WArg::Body}, {3, WArg::Body}, {4, WArg::Body}})},
        {"QX_FromCSGToRP", Walk(QX_FromCSGToRP, {{0, WArg::Body}, {1, WArg::Body}, {3, WArg::Body}})},
        {"QX_FromCSGToFace", Walk(QX_FromCSGToFace, {{0, WArg::Body}, {1, WArg::Body}, {4, WArg::Face}})},
        {"QX_FromFaceToFace", Walk(QX_FromFaceToFace, {{0, WArg::Body}, {1, WArg::Body}, {3, WArg::Face}, {4, WArg::Face}})},
        {"QX_FromPlaneToFace", Walk(QX_FromPlaneToFace, {{0, WArg::Body}, {1, WArg::Body}, {4, WArg::Faces}})},
        {"QX_base_extrude_from_to", Walk(QX_base_extrude_from_to, {{0, WArg::Body}})},
        {"QX_from_RP_to_RP", Walk(QX_from_RP_to_RP, targetAndProfile)},
        // holes
        {"JMApiHoleFinite", Walk(JMApiHoleFinite, {{4, WArg::Body}, {5, WArg::Body}})},
        {"JMApiHoleThroughAll", Walk(JMApiHoleThroughAll, {{4, WArg::Body}, {5, WArg::Body}})},
        {"JMApiHoleThroughNext", Walk(JMApiHoleThroughNext, {{4, WArg::Body}, {5, WArg::Body}})},
        {"JMApiHoleFromTo", Walk(JMApiHoleFromTo, {{4, WArg::Body}, {5, WArg::Body}})},
        {"QXSetHoleInfoIntoAttribute", Walk(QXSetHoleInfoIntoAttribute, {{2, WArg::One}, {3, WArg::Face}})},
        // face editing, simplifying, thin walls, rounds
        {"JMDeleteFacesAndHealWounds", Walk(JMDeleteFacesAndHealWounds, {{0, WArg::Body}, {1, WArg::Faces}})},
        {"JMDeleteHolesBoundByTheSameFaces", Walk(JMDeleteHolesBoundByTheSameFaces, {{0, WArg::Body}, {1, WArg::Faces}})},
        {"QXTransformFaces", Walk(QXTransformFaces, {{0, WArg::Body}, {4, WArg::Faces}})},
        {"QXTransformBodies", Walk(QXTransformBodies, {{0, WArg::Body}})},
        {"JMApiThinWall", Walk(JMApiThinWall, {{0, WArg::Body}, {6, WArg::Faces}})},
        {"JMThinFeature", Walk(JMThinFeature, {{0, WArg::Body}, {4, WArg::Faces}})},
        {"JMApiRound", Walk(JMApiRound, {{1, WArg::One}, {2, WArg::Edges}, {10, WArg::Body}})},
        {"JMCompleteRound", Walk(JMCompleteRound, {{1, WArg::Edges}, {2, WArg::Body}})},
        // surfaces and curves
        {"QX_FACE_offset", Walk(QX_FACE_offset, {{0, WArg::Faces}, {5, WArg::Body}})},
        {"JMTokenizeOffsetSurfEntities", Walk(JMTokenizeOffsetSurfEntities, {{0, WArg::Faces}})},
        {"QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes",
         Walk(QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes, {{3, WArg::Body}})},
        {"QXModifyBoundaries", Walk(QXModifyBoundaries, {{1, WArg::Body}, {5, WArg::Edges}})},
        {"QX_BODY_create_patch", Walk(QX_BODY_create_patch, {{0, WArg::Edges}, {6, WArg::Body}})},
        {"QX_CONTOUR_CURVE_create", Walk(QX_CONTOUR_CURVE_create, {{0, WArg::Body}})},
        {"QXCreateDerivedCurve", Walk(QXCreateDerivedCurve, {{2, WArg::Edges}})},
        // wires, sweeps and lofts
        {"QXMakeWireFromEdges", Walk(QXMakeWireFromEdges, {{0, WArg::Edges}})},
        {"JMCreateUnAttributedWireFromEntityList", Walk(JMCreateUnAttributedWireFromEntityList, {{0, WArg::Edges}})},
        {"ImprintCurvesAndName", Walk(ImprintCurvesAndName, {{0, WArg::Edges}})},
        {"JMSweepAlongWire", Walk(JMSweepAlongWire, {{3, WArg::Body}, {5, WArg::Edge}})},
        {"JMMakeToroidSheetBodySolid", Walk(JMMakeToroidSheetBodySolid, {{0, WArg::Body}})},
        {"JMShuffleEdgeOrigin", Walk(JMShuffleEdgeOrigin, {{0, WArg::Edge}})},
        {"JMSimplifyBodyBoundaries", Walk(JMSimplifyBodyBoundaries, {{0, WArg::Body}})},
        {"JMSimplifyCurve", Walk(JMSimplifyCurve, {{0, WArg::Edge}})},
        {"JMResetEdgePrecision", Walk(JMResetEdgePrecision, {{0, WArg::Edge}})},
        // naming and attributes
        {"JMMonikerTableCopyAttributes", Walk(JMMonikerTableCopyAttributes, {{0, WArg::Face}, {1, WArg::Face}})},
        {"JMCopyThickenTrackAttributes", Walk(JMCopyThickenTrackAttributes, {{0, WArg::Face}, {1, WArg::Face}})},
        {"JMDeleteTemporaryAttributeTokensOnBody", Walk(JMDeleteTemporaryAttributeTokensOnBody, {{0, WArg::Body}})},
        {"JMMonikerTableUpdateAndAttributeEntities", Walk(JMMonikerTableUpdateAndAttributeEntities, {{3, WArg::Faces}})},
        {"JMCreateUnknownEntityPath", Walk(JMCreateUnknownEntityPath, {{1, WArg::Face}, {3, WArg::Body}})},
        {"JMCreateTokenBasedUnknownAttribute", Walk(JMCreateTokenBasedUnknownAttribute, {{1, WArg::Face}})},
        {"JMMonikerTableAttributeSecondarySolid",
         Walk(JMMonikerTableAttributeSecondarySolid, {{1, WArg::Body}, {5, WArg::Faces}, {8, WArg::Body}})},
        {"JMMonikerTableAttributeSecondarySolidSweep",
         Walk(JMMonikerTableAttributeSecondarySolidSweep, {{3, WArg::Faces}, {6, WArg::Body}})},
        {"JMTagFaceEdgesAndVertices", Walk(JMTagFaceEdgesAndVertices, {{0, WArg::Face}})},
        {"JMDetachTagTranstively", Walk(JMDetachTagTranstively, {{0, WArg::Face}})},
        {"JMDeleteTokenAttributes", Walk(JMDeleteTokenAttributes, {{0, WArg::Face}})},
        {"JMNameNormalToFaceSideFace", Walk(JMNameNormalToFaceSideFace, {{0, WArg::Face}, {3, WArg::Body}})},
        {"JMImprintCrvsNrmToFaces", Walk(JMImprintCrvsNrmToFaces, {{0, WArg::Edges}, {3, WArg::Body}})},
        {"JMImprintAndAttributeResultingEdges", Walk(JMImprintAndAttributeResultingEdges, {{0, WArg::Body}, {3, WArg::Edges}})},
        {"JMPopulateImprintedEdgesField", Walk(JMPopulateImprintedEdgesField, {{0, WArg::Body}})},
        {"JMGenerateBrepForNormalToFaceFeature", Walk(JMGenerateBrepForNormalToFaceFeature, {{0, WArg::Body}})},
        // pattern attributes
        {"QXCreatePatternAttributesForFeature", Walk(QXCreatePatternAttributesForFeature, {{1, WArg::One}, {2, WArg::Body}})},
        {"QXAddCreatorIdToPatternAttributes", Walk(QXAddCreatorIdToPatternAttributes, {{0, WArg::Body}})},
        {"QXCleanPatternAttributesFromBody", Walk(QXCleanPatternAttributesFromBody, {{0, WArg::Body}})},
        {"QXTransformPatternAttributes", Walk(QXTransformPatternAttributes, {{0, WArg::Body}})},
        {"QXUpdateAllPatternOccurrences", Walk(QXUpdateAllPatternOccurrences, {{0, WArg::Body}})},
        {"QXUpdateOccurrences", Walk(QXUpdateOccurrences, {{0, WArg::Body}})},
        // ribs
        {"api_place_rib", Walk(api_place_rib, {{4, WArg::Body}, {5, WArg::Body}})},
        // smart bosses
        {"api_create_SmartBoss", Walk(api_create_SmartBoss, {{1, WArg::One}, {19, WArg::Body}})},
        // lips and grooves
        {"JMCreateLip", Walk(JMCreateLip, {{2, WArg::One}, {3, WArg::Edge}, {4, WArg::Face}, {7, WArg::Body}})},
        {"JMCreateGroove", Walk(JMCreateGroove, {{2, WArg::One}, {3, WArg::Edge}, {4, WArg::Face}, {7, WArg::Body}})},
    };
}

// The entries left out of the walk, with the reason for each group.
struct WalkLeftOut {
    const char* reason;
    std::vector<const char*> names;
};

// Built once, on the first call, and returned by reference. A name may stand in one group only and
// not in the walked table as well, so an entry that becomes walked must be deleted here when its
// row is added there; otherwise the placement test reports it as named twice.
const std::vector<WalkLeftOut>& LeftOutOfTheWalk() {
    static const std::vector<WalkLeftOut> groups = {
        {"recompute functions: their entities come only through the selection and body-owner queries, which the skeleton's input step refuses for another document (OtherDocumentInputs drives one feature of each family)",
         {
             "JMAddDraftAssocFuntion", "JMAddDraftAssocFuntionEx", "JMAdvBlendFunction", "JMBaseHelixFunction",
             "JMBodyFeatureAssocFunc", "JMBodyPatternFunction", "JMCoolVentAssocFunction", "JMFilletWeldMPartAssocFunction",
             "JMRibAssocFunction", "JMWebNetworkAssocFunction", "JMBooleanFunction", "JMChamferFunction",
             "JMSmartBossAssocFunction", "JMPropsToSmartBossDataUpdateFunc",
             "JMSmartBossDataToSmartBoss2dUpdateFunc", "JMSMartBossGroupFeatureFunction",
             "JMCircPatternFunction", "JMContourCurvesAssocFunc", "JMCoordinateSystemAssocFunction",
             "JMCopySurfaceAssocFunc", "JMCreateAngularAutoDimensionForDraft",
             "JMCreateAutoDimensionForExtendSurface", "JMCreateDistanceOrAngleAutoDimensionForChamfer",
             "JMCreateRadiusAutoDimensionForAdvBlend", "JMCreateRadiusAutoDimensionForRound",
             "JMCreateRadiusAutoDimensionForSurfaceBlend", "JMCreateThicknessAutoDimensionForThinWall",
             "JMCrossCurveAssocFunc", "JMCurveByTableExcelAssocFunc", "JMCurveByTableFeatureAssocFunc",
             "JMCurveViaPointsAssocFunc", "JMCutoutFunction", "JMDeleteBlendsAssocCFunction",
             "JMDeleteFacesAssocCFunction", "JMDeleteHolesAssocCFunction", "JMDeleteRegionsAssocCFunction",
             "JMDimToHoleDataUpdateFunc", "JMDummyComputeFunction", "JMExtractInputCurvesFromAssocArgs",
             "JMExtractSideInfoParentsFromAssocArgs", "JMExtrudeFunction", "JMExtrudeMultiSweepFunction",
             "JMExtrudedSurfaceAssocFunc", "JMFastMirrorFunction", "JMFastPatternFunction",
             "JMGroupDummyFastPatternFunction", "JMHelixCutoutFunction", "JMHelixProtrusionFunction",
             "JMHoleDataToHole2dUpdateFunc", "JMHoleFunction", "JMIntersectPointAssocFunc",
             "JMIntersectionCurveAssocFunc", "JMLoftedCutoutFunction", "JMLoftedProtrusionFunction",
             "JMLoftedProtrusionOrCutoutFunction", "JMLoftedSurfaceAssocFunc", "JMMakeBodyFeatureAssocFunc",
             "JMMidSurfaceAssocFunc", "JMMirrorCopyFunction", "JMMirrorSurfaceAssocFunc",
             "JMMultiSweepCutoutFunction", "JMMultiSweepProtrusionFunction",
             "JMMultiSweepProtrusionOrCutoutFunction", "JMNormalToFaceCutoutsAssocFunction",
             "JMNormalToFaceProtrusionsAssocFunction", "JMNormalToFaceRegenerateFunction",
             "JMOffsetSurfaceAssocFunc", "JMPartCopyAssocCFunction", "JMPartingSplitAssocFunc",
             "JMPartingSurfaceAssocFunc", "JMPatternSurfaceAssocFunc", "JMProjectCurveAssocFunc",
             "JMProtrusionFunction", "JMRectPatternFunction", "JMRectPatternFunctionEx",
             "JMReplaceSurfaceAssocFunction", "JMResizeBendRadiusAssocCFunction", "JMResizeHolesAssocCFunction",
             "JMResizeRoundAssocCFunction", "JMRevolveFunction", "JMRevolvedCutoutFunction",
             "JMRevolvedProtrusionFunction", "JMRevolvedSurfaceAssocFunc", "JMRoundFunction",
             "JMSheetMetalCutoutFunction", "JMSimplifiedBaseFeatureAssocCFunction", "JMSmartPatternFunction",
             "JMSplitCurveAssocFunc", "JMSplitFaceAssocFunc", "JMStitchSurfaceAssocFunc",
             "JMSurfaceBoundaryAssocFunc", "JMSweptSurfaceAssocFunc", "JMThickenAssocFunc", "JMThinAssocFunction",
             "JMThinFeatureAssocFunc", "JMThinwallAssocFunctionNew", "JMThreadFunction",
             "JMThreadParamsToHoleDataUpdateFunc", "JMTubeEndDomeEndTreatmentFunction",
             "JMTubeEndNeckEndTreatmentFunction", "JMTubeEndUEndTreatmentFunction", "JMTubeEndVEndTreatmentFunction",
             "JMTubeFunction", "JMTubeStartDomeEndTreatmentFunction", "JMTubeStartNeckEndTreatmentFunction",
             "JMTubeStartUEndTreatmentFunction", "JMTubeStartVEndTreatmentFunction", "JMUserDefinedPatternFunction",
             "JMWireFunction", "JMWrapSketchAssocFunc", "QXDerivedCurveAssocFunction",
             "QXExtendSurfaceAssocFunction", "QXFaceOffsetAssocFunction", "QXFaceOffsetAutoDimAssocFunction",
             "QXFaceRotateAssocFunction", "QXMoveFaceAssocFunction", "QXMoveFaceAutoDimAssocFunction",
             "QXRotateFaceAutoDimAssocFunction", "QXTrimSurfaceAssocFunction", "QXUnisurfAssocFunc",
             "JMSkipWeldMPartFeatureAssocFunction", "JMLabelWeldMPartFeatureAssocFunction",
             "JMGrooveWeldMPartAssocFunction",
             "JMLOGAscFunc", "JMLOGWADimFunc", "JMLOGHADimFunc",
         }},
        {"the weld part: the body it copies is an assembly member's, from another document by design; the weld tests drive it through the member stand-ins",
         {"JMWeldPartAssocFunction"}},
        {"take no kernel entity: values, files, tables, or host objects (features, proxies, documents) the host resolves itself",
         {
             "CreateAndDestroyPipePenetration", "DetermineProfileSide", "DllCanUnloadNow", "DllGetClassObject",
             "GetNumSets", "IsStandardCFunctionConvertedToNewSyntax", "JMAreCoordSystemVarNamesInUse",
             "JMBodyPatternMapParentsToInputs", "JMClearThreadDiameterTable", "JMClearThreadDiametersInfo",
             "JMClearTopoProxyEdges", "JMCreateCircularOccuranceTransform", "JMCreateCoordinateSystem",
             "JMCreateCoordinateSystemGeometry", "JMCreateGroupProxyForConnectedCurvesFromSameDomain",
             "JMCreateGroupProxyForOpenCrvsFromSingleDomain", "JMCreateMirrorOccuranceTransform",
             "JMCreateNormalVector", "JMCreateProfileVertexProxyFromSidAndRef",
             "JMCreateRectangularOccuranceTransform", "JMCreateRectangularOrCircularOccuranceTransform",
             "JMCreateTranslateAndConnectOccurancesForMirrorCopy", "JMCreateTranslateAndConnectSmartOccurances",
             "JMCreateUnattributedWireBodyFromProfile", "JMCreateVertexMap", "JMDeallocateMemoryForClosedCurveSets",
             "JMDeleteFaceToEdgeMap", "JMFreeDraftPivotCurve", "JMGetAxisNameFromDoubleValue",
             "JMGetCSysInputValuesFromProxies", "JMGetCircularPatternTransforms", "JMGetCoordSysAxisProxy",
             "JMGetCoordSysOriginProxy", "JMGetCoordSysPlaneProxy", "JMGetCoordSysVarNameSuffix",
             "JMGetCoordinateSystemRotationValues", "JMGetCoordinateSystemTransform", "JMGetCylinderEndFromProxies",
             "JMGetDBPitchDiameter", "JMGetDefaultRoundOptions", "JMGetDimensionsFromHoleData",
             "JMGetDisplayOfCoordinateSystemsCollection", "JMGetDraftPivotCurve", "JMGetEdgesOfTopoProxy",
             "JMGetFeaturesPropertyObjects", "JMGetHoleDiameterFromProfile", "JMGetMirrorAndUSDPatternOccurrence",
             "JMGetMirrorAndUSDPatternOccurrenceIndex", "JMGetMirrorPatternTransforms",
             "JMGetNormalOrTangentToTheObject", "JMGetPatternParameters", "JMGetPatternTransforms",
             "JMGetPitchDiamInfo", "JMGetPointFromProxy", "JMGetRPNTCParametersFromProxy",
             "JMGetRectAndCircularPatternOccurrence", "JMGetRectAndCircularPatternOccurrenceIndex",
             "JMGetRectangularPatternTransforms", "JMGetThreadDiamInfo", "JMGetThreadDiameterTable",
             "JMGetThreadEntryInfo", "JMGetThreadInfoByDesignation", "JMGetThreadLocationFromProxy",
             "JMGetThreadType", "JMGetUserDefinedPatternTransforms", "JMGetVisibilityStatusOfAllCoordinateSystems",
             "JMGroupOpenCrvsIntoClosedConnectedSets", "JMInitLoftOptions", "JMIsAnyCrossSectionCurveOpen",
             "JMIsCoordSystemNameInUse", "JMIsCounterBoreHole", "JMIsEdgeProxyAnOpenWire",
             "JMIsEdgeProxyValidCrossSection", "JMIsProxyArrayClosed", "JMIsProxyCoordinateSystemAxis",
             "JMIsTangencySupportedForCrossSection", "JMLoftAndSweepCreateFunc", "JMMirrorPatternMapParentsToInputs",
             "JMMonikerTableGetAttribDef", "JMReadThreadDiametersFile",
             "JMReleaseAndDeleteOfGetFeaturesPropertyObjects", "JMSetDisplayOfCoordinateSystemsCollection",
             "JMSetVisibilityStatusOfAllCoordinateSystems", "JMValidThreadDiameter",
             "QXComputePhyPropsRelativeToCoordSys", "QXCreateArcForRotateFaceFromObjects",
             "QXCreatePatternAttributesForFeatures", "QXGetFaceRotateTransform", "QXGetMultiStitchFeatureData",
             "QXGetOutermostInterface", "QXRecordMultiStitchFeatureData", "QX_ATP_GetUniqueFilename",
             "QX_CURVE_create", "QX_GetMonikerTableForTheGivenFeature",
         }},
        {"read only: they answer about the entities they are given and change no document",
         {
             "GetValidVertexList", "JMAreAllCurves", "JMAreEdgesInTheSameDirection", "JMAreEntitySetsContiguous",
             "JMAttributeHasTokenAttribute", "JMComputeContiguousEdgesLength", "JMComputeEdgeLength",
             "JMDoCurvesOverlap", "JMEdgeTangent", "JMFaceNormal", "JMGetAllFeatureHolesWithinThresholdDia",
             "JMGetAllNonFeatureHolesWithinThresholdDia", "JMGetCoordSysAxisEdges",
             "JMGetCoordinateSystemDataFromVornakBody", "JMGetDeleteRegionsFaces", "JMGetFacesToThicken",
             "JMGetHoleFacesInGroups", "JMGetLongestCurveProxy", "JMGetMatchingEdge", "JMGetMergedSurfface",
             "JMGetPartingGeomList", "JMGetPathVertexNearestProfile", "JMGetSeedEdgeAndFaceForAreaSearch",
             "JMGetSeedFace", "JMGetSimplifiedBody", "JMGetTheFaceWithHoleAttr",
             "JMGetTheLongestEdgeAndTheFaceOnWhichItLies", "JMGetTheOrientingFin", "JMGetToolTargetIntersectCurve",
             "JMGetVertexOnBody", "JMIsAValidRingEdgeForNormalToFaceFeature", "JMIsCrossSectionPeriodic",
             "JMIsCurvesOnFaces", "JMIsEdgeCoordinateSystemAxis", "JMIsEdgeListOpen", "JMIsEdgeSetValidCrossSection",
             "JMIsFaceCoordinateSystemPlane", "JMIsFinPartOfAHole", "JMIsFinPositive", "JMIsRingEdge",
             "JMIsTargetToolIntersect", "JMIsTheCurveOnTheFace", "JMMapCopiedBodyTopology", "JMOpenWire",
             "JMRemoveHoleAttributeFaces", "QXAreFacesConnected", "QXDoesFaceHaveThreadTreatment",
             "QXDoesHoleThreadAttributeExistOnFace", "QXGetDataForMoveAlongPath",
             "QXGetDataForMoveAlongPathApproximately", "QXGetDirectionVectorForFaceMove",
             "QXGetFaceThreadAttributes", "QXGetFacesWithHoleAttributes", "QXGetHoleFacesFromAttribute",
             "QXGetHoleInfoEx", "QXGetHoleInfoForGivenAttribute", "QXGetMoveFaceTransform", "QXGetOffsetVector",
             "QXGetPatternDataFromAttribute", "QXGetPatternDataFromEntity", "QXGetPatternDataFromOccurrence",
             "QXGetPatternEntitiesFromEntity", "QXGetPatternOccurrenceEntitiesFromEntity",
             "QXGetPatternOccurrenceFromAttribute", "QXGetPatternOccurrenceFromEntity", "QXIsEdgeSetManifold",
             "QXIsEntityPartOfPattern", "QX_EDGE_ask_curve", "QX_FindEdgeMidPoints",
             "UCheckArcCircleCenterSketchPointTangency", "ValidateExtendSurfaceInputEdgesForV12",
             "JMValidateLabeledEdgeChain", "JMGetAllConnectedRegionFaces", "JMGetVertexPosition",
             "JMDoesSkipPathHaveVertices", "JMGetAllLabeledEdges", "JMIsSkipPathClosed",
         }},
        {"work on records the library made itself inside a recompute (section, skin, imprint and curve records, their memory), not on entities a host gives",
         {
             "GenerateREPFileFor_QX_GM_BODY_make_lofted_body", "JMWeldFilletBead", "api_create_stitch_weld", "JMAlignEdgeFlowOutOfStartVertex",
             "JMAllocateMemoryForImprintInfo", "JMAllocateMemoryForSideInfo", "JMCleanCSUsedPartitions",
             "JMCreateCSWires", "JMCreateLoftBody", "JMCreateLoftSweptSurfaceBody",
             "JMCreateMonikerAttributeForLoftSweptSurface", "JMDeallocateCurveParents",
             "JMDeallocateMemoryForFaceSets", "JMDeallocateMemoryForImprintInfo", "JMDeallocateMemoryForSideInfo",
             "JMFreeSkinOut", "JMGenerateImprintInfo", "JMGetCurveParentDomainAndEntities", "JMGetOwningProxy",
             "JMMakeWiresCompatible", "JMMakeWiresCompatibleBothWays", "JMOrderLoftCSEdges",
             "JMReleaseCurveSetMemory", "PrintLoftSurfData", "QX_INTCURVE_create",
             "QX_LOFT_build_surface_dependency_list",
         }},
        {"write files or make their result in a working partition or host object of their own from what they read, changing no document's part",
         {
             "FindNestednessFlagByImprint", "JMCopyActivePartIntoGhostPartition", "JMCreateProxyFromEntity",
             "JMDoesLoftGuideCurveIntersectGivenCrossSection", "JMDoesLoftGuideWireIntersectGivenCrossSectionWire",
             "JMGetReplaceSurfaceAndSense2", "JMGetToolTargetIntersection", "JMWriteFaceOffsetReport",
             "QXCreateArcForRotateFace", "QXCreateExtraSectionsSmartlyFor1x1", "QX_Generate_ATP_input",
         }},
        {"join two parts by design: each body comes with the domain of its own part",
         {
             "JMCreateFrameCylinderTubePenetrationCut", "JMCreatePipePenetrationCut",
             "JMGetFrameCylinderTubeCutToolSheet",
         }},
    };
    return groups;
}

// The C names of the export list.
std::vector<std::string> WalkExportedNames() {
    // The path comes from a macro set outside this code. If the file cannot be opened, the loop
    // ends at once and the result is empty, which the size check in the placement test turns into
    // a failure.
    std::ifstream in(TB_EXPORTS_FILE);
    std::vector<std::string> names;
    // Names that come before any section heading count as C entries.
    bool cxx = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // A heading must be the whole line, without trailing blanks; anything else is taken as an
        // entry line of the current section.
        if (line == "[c++]") {
            cxx = true;
            continue;
        }
        if (line == "[c]") {
            cxx = false;
            continue;
        }
        // This skip stands after both heading tests; if it came first, a [c] heading after a C++
        // section would be passed over and the C names below it would be lost.
        if (cxx) continue;
        // Only the first word of a line is the name, and what follows it is ignored. A line made
        // of blanks alone gives an empty name, which no table holds, so the placement test would
        // report it.
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

// What a document must keep: its part body, the volume and faces of every
// body of its partition, and no change at all since the mark.
struct WalkPrint {
    // The three lists run in parallel: item i of the volumes and face counts belongs to body i.
    // The mark stays 0 until Before makes one, so a print taken for the comparison afterwards
    // carries no mark of its own.
    int body = 0;
    std::vector<int> bodies;
    std::vector<double> volumes;
    std::vector<int> faceCounts;
    int mark = 0;
};

// Also runs between the mark and the check of the mark, so it may only ask questions; a step here
// that altered the partition would be blamed on the entry under test.
WalkPrint WalkPrintOf(const HostDocument& doc) {
    WalkPrint p;
    p.body = doc.Part()->Body();
    int n = 0;
    GM_tag_t* b = nullptr;
    // If the query fails or gives no array, the list of bodies stays empty, and so do the volumes
    // and face counts. The tags are copied because the kernel's array is released right after.
    if (GM_PARTITION_ask_bodies(doc.Partition(), &n, &b) == GM_ERR_OK && b) p.bodies.assign(b, b + n);
    GM_MEMORY_free(b);
    for (int body : p.bodies) {
        int type = 0;
        GM_BODY_ask_type(body, &type);
        // Only a solid is measured. Other body types get 0.0 rather than being left out, so the
        // index still matches the list of bodies: a solid followed by a sheet gives its volume and
        // then 0.0.
        p.volumes.push_back(type == GM_BODY_type_solid ? BodyVolume(body) : 0.0);
        p.faceCounts.push_back(BodyFaceCount(body));
    }
    return p;
}

// Takes a second print and compares it with the first, then asks the partition about its mark.
// Bodies are compared by tag and order, so a body replaced by an equal one under a new tag counts
// as a change.
void WalkExpectSame(const WalkPrint& before, const HostDocument& doc, const std::string& what) {
    const WalkPrint after = WalkPrintOf(doc);
    EXPECT_EQ(after.body, before.body) << what;
    EXPECT_EQ(after.bodies, before.bodies) << what;
    EXPECT_EQ(after.faceCounts, before.faceCounts) << what;
    // Fatal, because the loop below indexes both lists by the length of one. It ends only this
    // function; the caller carries on with its next check.
    ASSERT_EQ(after.volumes.size(), before.volumes.size()) << what;
    for (size_t i = 0; i < after.volumes.size(); ++i) EXPECT_NEAR(after.volumes[i], before.volumes[i], 1e-9) << what;
    GM_tag_t mark = 0;
    GM_logical_t atMark = 0;
    // Asks for the partition's current mark and whether the partition still stands at it. The mark
    // must be the one made by Before, so an entry that makes a mark of its own is noticed too. The
    // flag covers what tags, volumes and face counts do not measure, such as an attribute put on a
    // face.
    ASSERT_EQ(GM_PARTITION_ask_pmark(doc.Partition(), &mark, &atMark), GM_ERR_OK);
    EXPECT_EQ(mark, before.mark) << what;
    EXPECT_TRUE(atMark) << what << ": the partition changed";
}

// Turns one of the kernel's "ask" functions, which hand over an allocated array, into a vector and
// releases the array. A failed query looks the same as an empty answer, so callers that need an
// entity must check for an empty result.
std::vector<int> WalkTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Each test gets two fresh documents with equal blocks. Mind the two similar names: the member
// with the underscore is the other document itself, and the one without it holds only the tags of
// its entities, which mean something only while that document lives and keeps them.
class ExportWalk : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests may rely on two
    // recomputed parts, a current partition and filled entities.
    void SetUp() override {
        there_ = HostDocument::Create();
        ASSERT_EQ(there_->Recompute(AddBaseBlock(there_.Get(), 40, 30, 20).Get()).status, S_OK);
        here_ = HostDocument::Create();
        ASSERT_EQ(here_->Recompute(AddBaseBlock(here_.Get(), 40, 30, 20).Get()).status, S_OK);
        // Set explicitly, so that the current partition does not depend on which document was
        // created or recomputed last.
        ASSERT_EQ(GM_PARTITION_set_current(here_->Partition()), GM_ERR_OK);
        WalkEntities& e = there;
        e.body = there_->Part()->Body();
        e.faces = WalkTags(GM_BODY_ask_faces, e.body);
        e.edges = WalkTags(GM_BODY_ask_edges, e.body);
        const std::vector<int> vertices = WalkTags(GM_BODY_ask_vertices, e.body);
        // The three checks come before the calls of front() below, which is undefined on an empty
        // vector.
        ASSERT_FALSE(e.faces.empty());
        ASSERT_FALSE(e.edges.empty());
        ASSERT_FALSE(vertices.empty());
        e.face = e.faces.front();
        e.edge = e.edges.front();
        e.vertex = vertices.front();
    }

    // Marks both partitions and prints both documents before a call.
    std::pair<WalkPrint, WalkPrint> Before() {
        // The prints are taken first and the marks made last, so nothing done here lies between a
        // mark and the call under test. Making a mark writes its tag into the print, where
        // WalkExpectSame looks for it.
        std::pair<WalkPrint, WalkPrint> p{WalkPrintOf(*here_), WalkPrintOf(*there_)};
        // Non-fatal checks, because the fatal ones of the test library can only be used in
        // functions that return void.
        EXPECT_EQ(GM_PARTITION_make_pmark(here_->Partition(), &p.first.mark), GM_ERR_OK);
        EXPECT_EQ(GM_PARTITION_make_pmark(there_->Partition(), &p.second.mark), GM_ERR_OK);
        return p;
    }

    // These hold the documents for the length of a test, and with them the bodies that the tags
    // refer to.
    ComPtr<HostDocument> here_, there_;
    WalkEntities there;
};

}  // namespace

// Every C entry of the export list is walked or named with its reason, and
// no table names an entry the list does not export.
TEST_F(ExportWalk, EveryEntryIsWalkedOrLeftOutWithItsReason) {
    const std::vector<std::string> exported = WalkExportedNames();
    // Stops at an unreadable or badly cut list; without it, every name in the tables would be
    // reported below as not exported.
    ASSERT_GT(exported.size(), 300u);
    const auto walked = WalkedEntries();
    std::set<std::string> placed;
    // The result of the insertion is not looked at here, since the keys of a map cannot repeat.
    for (const auto& [name, call] : walked) placed.insert(name);
    // The insertion fails if the name was already placed, either by the walked table or by an
    // earlier item of these groups, so one check covers both kinds of repetition.
    for (const WalkLeftOut& group : LeftOutOfTheWalk())
        for (const char* name : group.names) EXPECT_TRUE(placed.insert(name).second) << name << " is named twice";
    const std::set<std::string> listed(exported.begin(), exported.end());
    // The two loops look in opposite directions. This one finds an exported entry that nobody has
    // placed; the next finds a placed name that was removed from the list or is misspelled.
    for (const std::string& name : exported)
        EXPECT_TRUE(placed.count(name)) << name << ": walk it or name it with its reason";
    for (const std::string& name : placed) EXPECT_TRUE(listed.count(name)) << name << " is not exported";
}

// Each walked entry, given entities of the other document, changes neither
// document.
TEST_F(ExportWalk, EntitiesOfAnotherDocumentChangeNeitherDocument) {
    for (const auto& [name, call] : WalkedEntries()) {
        // Puts the name of the entry into every failure message of this round, including those
        // from inside WalkExpectSame, whose own text only says which document differs.
        SCOPED_TRACE(name);
        // Repeated in each round, because the entry called before may have left another partition
        // current.
        ASSERT_EQ(GM_PARTITION_set_current(here_->Partition()), GM_ERR_OK);
        // The prints and marks are renewed for each entry, so a change is reported against the
        // entry that made it and not again for those after it. The second print is called there0
        // because the name "there" must still mean the entities passed to the call.
        const auto [here, there0] = Before();
        call(there);
        WalkExpectSame(here, *here_, "this document");
        WalkExpectSame(there0, *there_, "the other document");
    }
}

// Where the entry works on one body, a face of another body of the same
// document is refused as well: the part's block and a second block beside
// it, both in this document.
TEST_F(ExportWalk, AFaceOfAnotherBodyIsRefusedWhereTheEntryWorksOnOne) {
    // The block is made while the partition of this document is current, as SetUp left it, and
    // before the marks are made. It thus belongs to the first print and does not count as a
    // change.
    GM_tag_t second = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &second), GM_ERR_OK);
    const int body = here_->Part()->Body();
    const std::vector<int> faces = WalkTags(GM_BODY_ask_faces, second);
    // The count of 1 takes only the first face of the second block. The vector stays in scope for
    // both calls that use the list.
    TAG_LIST list(1, faces.data());
    const auto [here, there0] = Before();
    // Both start at 0, so a feature error other than zero after the call must have been written by
    // it.
    int mark = 0, featureError = 0;
    EXPECT_NE(JMDeleteFacesAndHealWounds(body, &list, &mark, &featureError, true), 0);
    EXPECT_NE(featureError, 0);
    int error = 0;
    // Here the exact refusal code is expected, while for the call above any result other than zero
    // will do.
    EXPECT_EQ(JMApiThinWall(body, 1, 1.0, 0, nullptr, nullptr, nullptr, 0, &list, nullptr, 0, 0, &error, nullptr,
                            nullptr, nullptr),
              pf::kForeignInput);
    // One comparison serves both calls: a change made by either shows up here, and the print
    // includes the second block, so a face lost from that body is seen as well.
    WalkExpectSame(here, *here_, "this document");
    WalkExpectSame(there0, *there_, "the other document");
}
