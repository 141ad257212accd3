// Attribute definitions of holes and threads.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The hole attribute definitions on faces (created on first use; 0 when one
// cannot be made). Fields: 0 ints (the layout version), 1 ints (header and
// four counted lists), 2 doubles, 3 a string, 4 vectors (the axis: origin
// then direction). Copies and split pieces of the face carry them.
int FuAskHoleAttdef(void);        // the attribute of end flag 1
int FuAskHoleAttdefAlt(void);     // the attribute of end flag 0
int FuAskHoleAttdefOld1(void);    // older layouts, read only
int FuAskHoleAttdefOld2(void);
// The marks a hole's tool builders leave on the faces they make, until the
// hole's attribute is written: empty attribute definitions on faces, carried
// by split pieces and boolean results (0 when one cannot be made).
int FuAskHoleMarkAttdefA(void);   // the shaft wall
int FuAskHoleMarkAttdefB(void);   // the counterbore wall
int FuAskHoleMarkAttdefC(void);   // the countersink cone (or the drill point of a counterdrill)
int FuAskHoleMarkAttdefD(void);   // the vee bottom's cone
// The oldest thread attribute definition (fields: 0 doubles, 1 a string,
// 2 ints) into *attdef; returns a kernel code.
int FuGetThreadAttdef(int* attdef, int reserved);
// *has = 1 when one of the attributes is an oldest thread attribute or a
// hole attribute whose header int 2 (the hole treatment) is 1; kernel code.
int FuAskThreadTreatment(int count, const int* attributes, char* has, int reserved);

#ifdef __cplusplus
}
#endif
