// Feature utilities: debug flags and named options, kernel-call labels and
// scopes, the current feature's type and version, attribute definitions and
// labels, entity flags, topology helpers, sheet-metal data of a part, and
// rollback.
//
// Diagnostics switches come from the environment:
//   TARNBROOK_DEBUG_FLAGS   numbered debug flags, separated by commas or
//                           blanks, e.g. "1,3,5" (FuAskDebugFlag);
//   TARNBROOK_OPTION_<NAME> a named option, <NAME> as the caller spells it
//                           (e.g. TARNBROOK_OPTION_RELAX_OPTION=1): a decimal
//                           integer, or any other non-empty text for 1
//                           (FuAskNamedOption).
// Both are read at every call, so a change of the environment takes effect at
// once.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_types.h>

class TAG_LIST;

extern "C" {

// ---- diagnostics switches ----------------------------------------------------------

// Non-zero when the numbered debug flag is set.
int FuAskDebugFlag(int flag);
// Sets (value non-zero) or clears a debug flag for the whole process, in
// front of the environment, until FuResetDebugFlag gives it back to the
// environment.
void FuSetDebugFlag(int flag, int value);
void FuResetDebugFlag(int flag);
// The value of a named option; defaultValue when it is not set. The third
// argument is reserved (0).
int FuAskNamedOption(const char* name, int defaultValue, int reserved);

// ---- kernel-call labels and scopes ---------------------------------------------------

// Brackets a heavy kernel call with a label for the kernel-call journal
// (debug flag 17). Calls nest; the label of the innermost open call is
// FuAskKernelCallLabel's answer.
void FuBeginKernelCall(const char* label);
void FuEndKernelCall();
// The label of the innermost open kernel call ("" when none). The text lives
// until the call ends.
const char* FuAskKernelCallLabel();
// Sets the name of the current kernel-call scope (null clears it).
void FuSetKernelCallScope(const char* name);
// The current scope's name ("" when none); valid until the next Set.
const char* FuAskKernelCallScope();

// ---- current feature -------------------------------------------------------------------

// Type and version of the current feature (set by the part services when a
// feature context is entered; 0 and 0 when none). Returns 0, or 1 when no
// feature is current.
int FuAskVersionPair(int* type, int* version);
// Used by the part services: makes (type, version) the current feature's.
void FuSetCurrentFeature(int type, int version);
void FuClearCurrentFeature();

// ---- attribute definitions --------------------------------------------------------------

// Each returns non-zero and the definition's tag, creating the definition
// on first use in the session; 0 (and tag 0) when it cannot be made.
// MARK, KEEP, temporary face, LEFT, RIGHT, START, END and IMPRINT carry one
// integer field; the label definition one integer field (the label value);
// the temporary body definition one integer field; the int mark, tag and
// draft-edge mark definitions one integer field each.
int FuGetMarkAttdef(int* attdef);
int FuGetKeepAttdef(int* attdef);
int FuGetTempFaceAttdef(int* attdef);
int FuGetLeftAttdef(int* attdef);
int FuGetRightAttdef(int* attdef);
int FuGetStartAttdef(int* attdef);
int FuGetEndAttdef(int* attdef);
int FuGetImprintAttdef(int* attdef);
int FuGetTempBodyAttdef(int* attdef);
int FuGetLabelAttdef(int* attdef);
int FuAskIntMarkAttdef(int* attdef);
int FuAskTagAttdef(int* attdef);
// The lip attribute: three int fields (matched entity, match token, scope),
// kept with its owner through copies, splits, sews, knits and booleans.
int FuAskLipAttdef(int* attdef);
// One int on a face or edge: the index of its offset-surface record.
int FuAskOffsetSurfaceAttdef(int* attdef);
int FuAskDraftEdgeMarkAttdef(int* attdef);
// The tool-curve information of a sketch edge: one integer, the id of the
// sketch element the edge was made from (never 0 on a sketch's wire).
int FuGetCurveInfoAttdef(int* attdef);
// The integer of a tool-curve information attribute; the kernel's error
// (GM_ERR_bad_argument for an attribute without it).
int FuAskCurveInfo(int attrib, int* info);
// Coordinate-system definitions, made once per session (0 when they cannot
// be made): the plane label (one int, on faces), the axis label (one int, on
// edges) and the placement (sixteen doubles, on bodies). Copies of an entity
// carry them.
int FuAskCsysPlaneAttdef(void);
int FuAskCsysAxisAttdef(void);
int FuAskCsysAttdef(void);
// The coordinate-system frame a caller keeps while it reads an axis: the
// sixteen doubles of a kernel matrix (row by row) and whether it is set.
struct FuCsysContext {
    double matrix[16];
    int set;
};
// Keeps the matrix in the caller's context (a FuCsysContext; null: nothing
// kept). E_INVALIDARG for a null matrix.
HRESULT FuSetCsysParameters(const double* matrix, void* context);
// Gives the entity (a face, edge or vertex) a MARK attribute holding its
// own tag, unless it carries one already. The kernel error.
int FuMarkEntity(int entity);

// ---- labels ---------------------------------------------------------------------------------

// Gives the entity the label (an attribute of the label definition holding
// the value). An entity may carry several different labels; setting a label
// it already carries adds nothing. Returns the kernel error.
int FuSetLabel(int labelAttdef, int label, int entity);
// Appends to the list every face, edge or vertex of the body (and the body
// itself) that carries the label, in the body's order. Returns the kernel error.
int FuAskLabelledEntities(int labelAttdef, int body, int label, TAG_LIST* entities);
// Takes the given labels off the body and every entity of it. Returns the
// kernel error.
int FuAskLabelledEntity(int labelAttdef, int body, int count, const int* labels);

// Copy labels: FuCopyLabel marks the face, edge or vertex with the tag of
// the source (or with the source's own mark when it carries one; a mark the
// entity had is replaced). Copies, split pieces and sewn or lofted entities
// made from a marked one carry its mark; sewing two marked edges into one
// leaves both marks, the first body's first. FuAskFaceLabel gives the
// entity's (first) mark, 0 when it has none. FuReleaseLabelData removes
// every mark from the body and its entities. Each returns the kernel error
// (GM_ERR_bad_argument for a dead tag or an entity of another class).
int FuCopyLabel(int entity, int source);
int FuAskFaceLabel(int entity, int* value);
int FuReleaseLabelData(int body);

// ---- entity flags ---------------------------------------------------------------------------

// The integer flag of an entity (int mark definition): *value 0 when unset.
// Returns the kernel error.
int FuAskEntityIntFlag(int entity, int* value);
// Sets the entity's integer flag to 1 (replacing an earlier value).
int FuApplyEntityFlag(int entity);
// Sets the entity's integer flag to a value (0 removes it).
int FuSetEntityIntFlag(int entity, int value);

// ---- topology --------------------------------------------------------------------------------

// Appends to the list the entities of class cls related to the entity:
// the faces, edges, vertices, loops or shells of a body; the edges, vertices
// or loops of a face; the faces or vertices of an edge; the edges or faces
// of a vertex; the edges of a loop. Asked for the faces of a face, it gives
// the face's neighbours (faces sharing an edge with it). Returns the number
// appended (0 on failure or when there are none).
int FuAskTopolOfClass(int entity, int cls, TAG_LIST* list);
// Appends count tags to the list; with check non-zero a tag already in the
// list is not added again. Returns the number added.
int FuAddTagsToList(int count, const int* tags, TAG_LIST* list, int check);

// ---- rollback ---------------------------------------------------------------------------------

// Rolls the mark's partition back to the mark. The second argument is
// reserved (0). Returns the kernel error (0 means rolled back).
int FuGotoPmark(int pmark, int reserved);

// ---- sheet metal ------------------------------------------------------------------------------

// Sheet-metal data of a part's body. The first field says whether the body
// belongs to a sheet-metal part.
struct FuSheetMetalBodyData {
    int isSheetMetalPart;
    double thickness;
    double bendRadius;
    double kFactor;
};

// Marks a body as the body of a sheet-metal part with the given data (the
// host's part document does this for sheet-metal parts).
int FuSetSheetMetalBodyData(int body, const FuSheetMetalBodyData* data);
// False (0) with zeroed data when the body is not a sheet-metal part's.
int FuAskSheetMetalBodyData(int body, FuSheetMetalBodyData* data);
// The sheet thickness of a sheet-metal part's body; 0.0 when not one.
double FuAskSheetThickness(int body);

// ---- the thin feature's attribute definitions -----------------------------------------
// Each returns non-zero and the definition's tag, made on first use (0 when
// it cannot be made). Offset: one double; code: one int (a face may carry
// several); flags A (thick face), B (neighbour), C (cap): no field. Copies,
// split pieces and derived faces of the owner carry them.
int FuAskThinOffsetAttdef(int* attdef);
int FuAskThinCodeAttdef(int* attdef);
int FuAskThinFlagAttdefA(int* attdef);
int FuAskThinFlagAttdefB(int* attdef);
int FuAskThinFlagAttdefC(int* attdef);

}  // extern "C"
