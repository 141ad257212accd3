// Feature utilities: the kernel-call journal. With debug flag 17 each call
// appends one line to "kernel_calls.journal" in the private diagnostics
// directory: the journal entry's name, the label of the open kernel call
// (FuBeginKernelCall), the caller's name and the arguments (entity tags and
// the option record's version and function). Without the flag nothing is
// written. The sweep, helix, sheet-offset and face/face intersection entries
// are written under debug flag 5, the flag their callers journal under. Names may be null.
#pragma once

#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_topol.h>
#include <featutil/fu_pattern.h>

extern "C" {

// Boolean of a target with one tool (pointers to the tags) under an option
// record whose first two ints are its version and function.
void FuJournalBooleanInputs(const int* target, const int* tool, const void* options, const char* name);
// The same with several tools.
void FuJournalBooleanInputsN(const int* target, int toolCount, const int* tools, const void* options,
                             const char* name);
void FuJournalBooleanResult(int status, const char* name);
// Face boolean of target faces with tool faces.
void FuJournalFaceBooleanInputs(int targetCount, const int* targets, int toolCount, const int* tools,
                                const void* options, const char* name);
void FuJournalFaceBooleanResult(int result, const char* name);
// Imprint of a tool on a target under an option record.
void FuJournalImprintInputs(int target, int tool, const void* options);
// A cool vent's projection imprint: the body, the curves, the direction
// they are projected along, the tolerance and the option record.
void FuJournalVentCurve(int body, int curveCount, const int* curves, const double direction[3], double tolerance,
                        const void* options, const char* name);
void FuJournalImprintResult(int result, int target, int tool);

// Thickening of a sheet body by front and back offsets under an option
// record whose first int is its version (null: none); function names the
// kernel operation ("GM_BODY_thicken", "GM_BODY_thicken_3"). The last
// argument is reserved (null).
void FuJournalThickenInputs(int body, double front, double back, double tolerance, const void* options,
                            const char* name, const char* function, const void* reserved);
void FuJournalThickenResult(int status, const char* name);
// A loft of count section bodies from their start vertices under a loft
// option record whose first int is its version; for each section the
// vertices in order along it (vertexCounts[i] of vertexArrays[i]; either
// array may be null, a section's array may be null when its count is 0).
void FuJournalLoftInputs(int count, const int* bodies, const int* startVertices, const void* options,
                         const char* name, const int* vertexCounts, const int* const* vertexArrays);
// A wire body made of copies of edges under the make-wire options (null:
// none).
void FuJournalMakeWireInputs(int count, const int* edges, const GM_EDGE_make_wire_body_o_t* options,
                             const char* name);

// Wire and face inputs of a kernel call: the entities handed to it.
void FuJournalWireInputs(int count, const int* entities, const char* name);
// The result of a loft: the wrapper's status and the kernel's result record
// (null: none).
void FuJournalLoftResult(int status, const GM_BODY_make_lofted_body_r_t* result, const char* name);

// ---- sweeps and helices (debug flag 5) ----
// A sweep of the profile along the path from the start vertex; edge is the
// path edge the caller picked (0: none); options is the swept-body record
// (its first int the version; null: none).
void FuJournalSweepInputs(int profile, int path, int startVertex, int edge, const void* options, const char* name);
// The wrapper's status and the kernel's result record (null: none).
void FuJournalSweepResult(int status, const GM_swept_body_r_t* result, const char* name);
// A helical curve or surface of the profile's edges about the axis: the hand
// token, the turn interval, the pitch, the spiral (radial growth per turn)
// and the tolerance.
void FuJournalHelixInputs(const int* profile, int edgeCount, const int* edges, const GM_axis1_t* axis, int hand,
                          const GM_interval_t* turns, double pitch, double spiral, double tolerance, const char* name);
// The bodies sewn into the helix body (caps and helical sheets) with the
// sewing gap; options is the sew record (its first int the version; null:
// none).
void FuJournalHelixCurve(int count, const int* bodies, double tolerance, const void* options, const char* name);
// The sew's status.
void FuJournalHelixSew(int status, const char* name);

// ---- sheet offsets (debug flag 5) ----
// An offset of the sheet by distance: the tolerance, the check flag, the
// caller's label (the kernel operation's name for an option-driven call)
// and the option record (its first int the version; null: none). reserved
// is 0.
void FuJournalBodyOffsetInputs(int sheet, double distance, double tolerance, int check, int reserved,
                               const char* label, const void* options);
// The offset's final error; reserved is 0.
void FuJournalBodyOffsetResult(int error, int reserved);

// ---- face/face intersections (debug flag 5) ----
// An intersection of two faces under an option record whose first int is
// its version (null: none).
void FuJournalIntersectionInputs(int face1, int face2, const void* options, const char* name);
// The kernel's result of the intersection.
void FuJournalIntersectionResult(int result, const char* name);

// ---- face patterns (debug flag 5) ----
// The inputs of a face pattern (FuBodyPattern): the feature's naming id,
// the seed faces, the kernel transforms and the six-int option record
// (null: none), under the feature's name.
void FuJournalPatternInputs(int featureId, int nSeeds, const int* seeds, int nTransforms, const int* transforms,
                            const int* options, const char* name);
// Its outcome: the call's kernel error and the result record (null: none),
// each entry's status and copies.
void FuJournalPatternResult(int error, const FuPatternResult* result, const char* name);

// The journal file's path ("" until something was written).
const char* FuJournalPath();

}  // extern "C"
