// The library's calls of the feature utilities (Fu*): debug flags and named
// options, attribute definitions and labels, entity flags, topology of a
// class, sheet-metal data, the version pair and the body boolean with its
// kernel-call record. Each function names the operation it stands for.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_ops.h>

#include <mathcore/mathcore.h>

#include <cstdint>
#include <map>
#include <vector>

class TAG_LIST;
struct tagGUnitVector;

namespace pf {

bool DebugFlag(int flag);                                                // FuAskDebugFlag
int NamedOption(const char* name);                                       // FuAskNamedOption(name, 0, 0)
bool AskVersionPair(int* type, int* version);                            // FuAskVersionPair

// The attribute definitions of the feature utilities.
enum class Attdef { Mark, Keep, TempFace, Left, Right, Start, End, Imprint, TempBody, Label, DraftEdgeMark, LoftVertex,
                    Tag, OffsetSurfaceIndex, Lip };
int GetAttdef(Attdef which);                                             // Fu*Attdef; 0 when missing
int SetLabel(int entity, int label);                                     // FuSetLabel with the label definition

int AskTopolOfClass(int entity, int cls, std::vector<int>& out);         // FuAskTopolOfClass (GM_CLASS_*)
bool AskSheetMetalBodyData(int body, int* data);                         // FuAskSheetMetalBodyData
bool AskEntityIntFlag(int entity, int* value);                           // FuAskEntityIntFlag
int ApplyEntityFlag(int entity);                                         // FuApplyEntityFlag

// FuBodyBoolean of a target with tools under an option record (see
// pf::BodyBooleanOptions); the tools are consumed when it succeeds
// (GM_ERR_bool_accepted counts as success), and the tool array is then
// cleared to zeros. results: the bodies the boolean gave (also with
// GM_ERR_bool_accepted).
int BodyBoolean(int target, int toolCount, int* tools, const GM_boolean_o10_t& options, std::vector<int>& results);

// ---- sheet-metal parts and thickening
int AskSideFaces(int side, int body, std::vector<int>& faces);          // FuAskSideFaces (side 1 or 2)
double AskSheetThickness(int body);                                      // FuAskSheetThickness
int AskSheetSide(int face);                                              // FuAskSheetSide: 1, 2, else 0
int AskRelatedFaces(int face, int body, std::vector<int>& related);      // FuAskRelatedFaces (appends)
int SheetMetalFaceAttdef();                                              // FuAskSheetMetalAttdef; 0 when missing
// The sheet-metal face data of an attribute: FuAskSheetMetalAttribType,
// FuAskSheetMetalMatrix, FuAskSheetMetalMatrix2 (either may be null).
int AskSheetMetalFaceData(int attrib, int* type, GTransform* first, GTransform* second);
int SetSheetMetalSecondTransform(int attrib, const GTransform& t);       // FuSetSheetMetalTransform(a, t, 1)
// One entry of an operation's tracking: what the originals became.
struct TrackedChange {
    int cls = 0;
    std::vector<int> originals, products;
};
// FuFaceOffset2: each face offset by its distance in one change; the
// tracking's entries (its record freed); *status the local result.
int FaceOffsetTracked(const std::vector<int>& faces, const std::vector<double>& distances, double tolerance,
                      int* status, std::vector<TrackedChange>& changes);
bool IsTaggableFace(int edge);                                           // FuIsTaggableFace
bool IsWallOrBendFace(int face);                                         // FuAskWallFaceAttrib, FuAskBendFaceAttrib
int PrepareToolBody(int tool);                                           // FuPrepareToolBody
// FuBodyThicken: the sheet becomes a solid; the new faces with their origins.
int BodyThicken(int sheet, double front, double back, double tolerance, std::vector<int>& origins,
                std::vector<int>& faces);
// FuJournalThickenInputs / FuJournalThickenResult under a debug name.
void JournalThickenInputs(int sheet, double front, double back, double tolerance, const char* name);
void JournalThickenResult(int status, const char* name);

// Whether a feature status is a warning whose result stands (FuIsWarningStatus).
bool IsWarningStatus(int status);

// ---- loft sections ----
// FuExtractEdgeChain: moves one connected chain of the edges into chain;
// the number of edges moved.
int ExtractEdgeChain(TAG_LIST* edges, TAG_LIST* chain, int flag, double tolerance);
// FuCheckBody: the number of faults the check finds (faults freed).
int CheckBody(int body, int* faults);
// ---- loft geometry: wires, sheets, chains, the hole fill ----
int EdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent);    // FuEdgeTangentAtVertex
// FuEdgeMakeWireBody: a wire of copies of the edges; tracking (when asked
// for) freed by the caller (GM_TOPOL_track_r_f).
int EdgeMakeWireBody(const std::vector<int>& edges, const GM_EDGE_make_wire_body_o_t& options, int* body,
                     GM_TOPOL_track_r_t* tracking = nullptr);
// FuJournalMakeWireInputs: the inputs of a wire making, journalled under the name.
void JournalMakeWireInputs(const std::vector<int>& edges, const GM_EDGE_make_wire_body_o_t& options, const char* name);
int FaceMakeSheetBody(const std::vector<int>& faces, int* body);         // FuFaceMakeSheetBody
// FuBodyFillHole: a new sheet through the sheet's edges; tracking freed by
// the caller (GM_track_r_f); status a GM_FILL_HOLE_* code.
int BodyFillHole(int sheet, const std::vector<int>& edges, double tolerance, const GM_BODY_fill_hole_o_t& options,
                 GM_track_r_t* tracking, int* status, int* newBody);
// ---- blends and chamfers -----------------------------------------------------------
// FuAskEdgeConvexity: FU_EDGE_convex, _concave, _smooth or _no_faces.
int AskEdgeConvexity(int edge, int* kind);
// The kind AskEdgeConvexity gives a convex edge (FU_EDGE_convex).
inline constexpr int kEdgeConvex = 2;
// FuBeginKernelCall / FuEndKernelCall around a scope.
class KernelCallLabel {
public:
    explicit KernelCallLabel(const char* label);
    ~KernelCallLabel();
    KernelCallLabel(const KernelCallLabel&) = delete;
    KernelCallLabel& operator=(const KernelCallLabel&) = delete;
};
// FuEdgeSetBlendChamfer (no face sets): the edges that received the chamfer.
int EdgeSetBlendChamfer(const std::vector<int>& edges, double range1, double range2,
                        const GM_EDGE_set_blend_chamfer_o_t& options, std::vector<int>& blended);
// FuFaceMakeBlend under the open kernel-call label: the new faces and the
// blend status (GM_blend_status_*).
int FaceMakeBlend(const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                  const GM_FACE_make_blend_o_t& options, std::vector<int>& faces, int* status);
// FuValidateBody: *status 0 valid, 60 not manifold, 9999 faults. Kernel error.
int ValidateBody(int body, int* status);
// ---- open profiles -------------------------------------------------------------------------
// FuMakeResultEntities: the curve over the interval joined to the profile's
// free end(s) as new edges (the body becomes a sheet when it closes); a free
// curve is consumed (*curve then 0). faces may be null.
int MakeResultEntities(int profile, int* curve, const double interval[2], std::vector<int>& edges,
                       std::vector<int>* faces);
int FaceNormalAtPoint(int face, const tagGPosition& point, tagGUnitVector* normal);  // FuFaceNormalAtPoint
bool IsPlanarFace(int face);                                             // FuIsPlanarFace
bool IsLinearEdge(int edge);                                             // FuIsLinearEdge
// FuAskWallFaceAttrib, else FuAskBendFaceAttrib: a wall or bend face of a
// sheet-metal part.
bool IsSheetMetalFace(int face);
// ---- open-profile support face -------------------------------------------------------
int EdgeEndPositions(int edge, tagGPosition* start, tagGPosition* end);  // FuEdgeEndPositions
// ---- from-to extrusions ------------------------------------------------------------
// FuBodyBoolean2 of a target with tools: the tools are consumed when it
// succeeds. A report status 21653 makes the first report entry's error the
// result (21653 itself without entries; an entry of 0 counts as success).
int BodyBoolean2(int target, int toolCount, int* tools, const GM_boolean_o10_t& options);
// FuBodyBoolean2 as the call answered it, for callers with rules of their
// own: the wrapper's answer, the result's status, its first report entry
// (when there is one) and how many bodies the result holds. The tools are
// consumed when the boolean was done: the answer 5072, or 0 without a
// failed status (a failure whose first report entry is 0 counts as done).
struct BooleanOutcome {
    int answer = 0;
    int status = 0;
    bool hasReport = false;
    int firstReport = 0;
    int bodies = 0;
};
BooleanOutcome BodyBoolean2Outcome(int target, int toolCount, int* tools, const GM_boolean_o10_t& options);
// BodyBoolean2 that also gives, for every face the boolean replaced (of the
// target or of a tool), the faces of the result it became.
int BodyBoolean2Tracked(int target, int toolCount, int* tools, const GM_boolean_o10_t& options,
                        std::multimap<int, int>& faceProducts);
// FuAskLabelledEntities: the entities of the body that carry the label.
int AskLabelledEntities(int body, int label, std::vector<int>& entities);
// FuAskLabelledEntity(def, body, 1, {label}): despite its name, it takes
// the label off the body and its entities (AskLabelledEntities finds them).
int AskLabelledEntity(int body, int label);

// ---- host data on entities and groups ---------------------------------------------
// FuAttachGroupAttribute: the bytes on the entity, recorded with the partition.
int AttachGroupAttribute(int entity, const void* data, int size, int partition);
// FuAskGroupAttribute: what was attached (empty when nothing).
int AskGroupAttribute(int entity, std::vector<std::uint8_t>& data, int* partition);
// FuRestoreBodyAttributes: the attributes of the body's counterpart in the
// partition copied onto it (none without a counterpart); *restored counts them.
int RestoreBodyAttributes(int body, int partition, int* restored = nullptr);

// ---- sweep, helix and wire journals (the kernel-call journal) ----------------------
void JournalWireInputs(const std::vector<int>& entities, const char* name);      // FuJournalWireInputs
void JournalLoftResult(int status, const GM_BODY_make_lofted_body_r_t* result,
                       const char* name);                                         // FuJournalLoftResult
// FuJournalLoftInputs: per section its body, start vertex and vertices in
// order (vertices[i] holds vertexCounts[i] entries).
void JournalLoftInputs(const std::vector<int>& bodies, const std::vector<int>& starts, const void* options,
                       const char* name, const std::vector<int>& vertexCounts,
                       const std::vector<const int*>& vertices);
void JournalSweepInputs(int profile, int path, int startVertex, int edge, const void* options,
                        const char* name);                                        // FuJournalSweepInputs
void JournalSweepResult(int status, const GM_swept_body_r_t* result, const char* name);  // FuJournalSweepResult
// FuJournalHelixInputs: the profile's edges about the axis, the hand token,
// the turn interval, pitch, spiral and tolerance.
void JournalHelixInputs(int profile, const std::vector<int>& edges, const GM_axis1_t& axis, int hand,
                        const GM_interval_t& turns, double pitch, double spiral, double tolerance, const char* name);
// FuJournalHelixCurve: the bodies to sew and the gap.
void JournalHelixCurve(const std::vector<int>& bodies, double tolerance, const char* name);
void JournalHelixSew(int status, const char* name);                             // FuJournalHelixSew
// FuJournalBooleanInputsN / FuJournalBooleanResult: a boolean's target, tools
// and option record, then its status.
void JournalBooleanInputs(int target, const std::vector<int>& tools, const GM_boolean_o10_t& options, const char* name);
void JournalBooleanResult(int status, const char* name);

// ---- crown end treatment -----------------------------------------------------------
// FuChainConnectedEdges: the candidates that chain on from the edge at its
// end (forward) or start are moved into chain, in order; the number moved.
int ChainConnectedEdges(int edge, bool forward, TAG_LIST* candidates, TAG_LIST* chain);
// FuProjectPointOnEdge: the parameter of the point's projection on the edge's curve.
int ProjectPointOnEdge(int edge, const tagGPosition& point, double* parameter);
// FuMakeCrownSurface: the crown profile curve (a negative answer: no curve).
int MakeCrownSurface(const tagGPosition& start, const tagGUnitVector& crownNormal, const tagGUnitVector& direction,
                     const tagGPosition& end, double width, int sideCode, int secondCode, bool radiusKind,
                     double crownValue, bool takeoffKind, double secondValue, int* curve, GM_interval_t* interval);
// FuFaceReplaceSurfs3: the faces onto the surfaces (senses 1 along the surface).
int FaceReplaceSurfs3(const std::vector<int>& faces, const std::vector<int>& surfaces, const std::vector<char>& senses,
                      double tolerance, const GM_FACE_replace_surfs_o_t& options, GM_track_r_t* tracking,
                      GM_replace_r_t* results);
// ---- sweeps (paths, helices, crown sheets) --------------------------------------------
// FuBodyMakeSwept: the kernel sweep of a profile along a path from a start
// vertex under the version-8 option record.
int BodyMakeSwept(int profile, int path, int startVertex, const GM_swept_body_o_t& options, GM_swept_body_r_t* result);
int SweptBodyResultFree(GM_swept_body_r_t* result);                     // GM_swept_body_r_f
// ---- marks ----
int MarkForNaming(int entity);                                           // FuMarkEntity: a MARK holding its own tag

// ---- holes and threads: attribute definitions ------------------------------------
int HoleAttdef();                                                        // FuAskHoleAttdef (end flag 1)
int HoleAttdefAlt();                                                     // FuAskHoleAttdefAlt (end flag 0)
int HoleAttdefOld1();                                                    // FuAskHoleAttdefOld1
int HoleAttdefOld2();                                                    // FuAskHoleAttdefOld2
int ThreadAttdef(int* attdef);                                           // FuGetThreadAttdef(a, 0)
int AskThreadTreatment(const std::vector<int>& attribs, char* has);      // FuAskThreadTreatment(n, a, has, 0)

// ---- copy labels: the tag of the entity a face, edge or vertex was made from
int CopyLabel(int entity, int source);                                   // FuCopyLabel
int AskCopyLabel(int entity, int* value);                                // FuAskFaceLabel (0: none)
int ReleaseCopyLabels(int body);                                         // FuReleaseLabelData
// FuEdgeDirectionOnFace: the unit vector square to the edge at the vertex (0:
// its start) in the face's tangent plane, pointing into the face.
int EdgeDirectionOnFace(int face, int edge, int vertex, tagGUnitVector* direction);

}  // namespace pf
