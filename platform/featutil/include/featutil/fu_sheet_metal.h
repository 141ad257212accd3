// Sheet-metal faces: the side of a face, the faces tied to it across the
// thickness, and the face data a sheet-metal part keeps on its faces (a type
// and two stored transforms).
#pragma once

#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

extern "C" {

// 1 or 2 for a face on that side of the sheet (a wall or bend face the host
// marked), 0 for any other face (a thickness face).
int FuAskSheetSide(int face);

// Appends the faces of the body on the other side of the sheet that lie
// across the thickness from the face: for a plane, a parallel plane at the
// thickness behind it facing away; for a cylinder, the coaxial cylinder of
// radius r +/- the thickness; in both cases overlapping the face. A face on
// neither side, or a body that is no sheet-metal part's, has none. Kernel
// error.
int FuAskRelatedFaces(int face, int body, TAG_LIST* related);

// The definition of the sheet-metal face data, made on first use. Non-zero
// with the definition, 0 when it cannot be made.
int FuAskSheetMetalAttdef(int* attdef);
// Face data types that carry no transform.
enum : int { FuSheetDataPlain = 0, FuSheetDataFixed = 3 };
// Puts the face data on a face (replacing any), the attribute out. Kernel
// error.
int FuSetSheetMetalFaceData(int face, int type, const GTransform* first, const GTransform* second, int* attrib);
// The type and the two stored transforms of a face data attribute. Kernel
// error.
int FuAskSheetMetalAttribType(int attrib, int* type);
int FuAskSheetMetalMatrix(int attrib, GTransform* first);
int FuAskSheetMetalMatrix2(int attrib, GTransform* second);
// Stores one transform of the attribute: which 0 the first, 1 the second.
int FuSetSheetMetalTransform(int attrib, const GTransform* transform, int which);

}  // extern "C"
