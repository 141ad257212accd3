// Weld label records of the feature utilities: one record per member part
// on a group of a weld bead's labelled edges, and the flag of a bead body
// that carries them.
#pragma once

// Ints and texts of a member record as the label record keeps them (the
// member's fourteen ints and its two trailing ones; its sixteen texts as
// UTF-8).
#define FU_WELD_MEMBER_INTS 16
#define FU_WELD_MEMBER_TEXTS 16

#ifdef __cplusplus
extern "C" {
#endif

// The definitions of the label records: C the current one (field 0: member
// index, the identifier's four ints, the entry's int, the 16 member ints;
// field 1: the member value; fields 2 .. 17: the texts), A and B two older
// layouts the queries also accept. 1 with *attdef, 0 when none can be had.
int FuAskWeldLabelAttdefA(int* attdef);
int FuAskWeldLabelAttdefB(int* attdef);
int FuAskWeldLabelAttdefC(int* attdef);

// Marks the body as one carrying weld labels; negative for a dead body.
int FuPrepareWeldLabels(int body);
// 1 when the body is marked as carrying weld labels.
int FuIsWeldLabelledBody(int body);

// One label record on the group; 0, or negative on failure (nothing left).
int FuWriteWeldLabelRecord(int group, int index, const int identifier[4], int entryInt, const int memberInts[],
                           double value, const char* const texts[]);

// The stitch weld's attribute on the group of its stitched edges: field 0
// an int, fields 1 and 2 the label text. 1 with *attdef, 0 when none.
int FuAskWeldAttdef(int* attdef);
// 1 when the entity belongs to a group carrying a weld label record (any of
// the three definitions) or the stitch weld attribute, 0 when not, negative
// for a dead entity. flags: 0.
int FuAskWeldLabel(int entity, int flags);
// 1 when the body was marked as carrying weld labels (FuPrepareWeldLabels),
// 0 when not (the labels are refused), negative for a dead body.
int FuApplyWeldLabels(int body);

// The edges each shared by a face of the first list and a face of the
// second (each once, in the order of the first list's faces); the array is
// freed with GM_MEMORY_free. Kernel error.
int FuPairFaceLists(int n1, const int* faces1, int n2, const int* faces2, int* n_edges, int** edges);

// The weld part: the body flag of a body made by a weld part.
#define FU_WELD_PART_BODY_FLAG 0x10000

// The face attribute a weldment's member faces may carry (copies carry
// it). 1 with *attdef, 0 when none can be had.
int FuAskWeldPartAttdef(int* attdef);
// Sets (on nonzero) or clears flag bits on a body; negative for a dead body.
int FuSetBodyFlags(int body, int flags, int on);
// The body's flag bits (0 when none are set or the body is dead).
int FuAskBodyFlags(int body);
// Nonzero when the body already carries the weld-part body flag.
int FuHasWeldPartData(int body);

#ifdef __cplusplus
}
#endif
