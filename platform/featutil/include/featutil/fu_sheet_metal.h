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

// ---- bend data ----------------------------------------------------------------------------

// The host's bend data on a bend face: the inner radius, the bend angle (pi
// minus the angle the bend turns through; 0 when not known yet) and the
// neutral factor. A radius that is not positive is no radius.
int FuSetBendAttrib(int face, double radius, double angle, double neutralFactor, int* attrib);
// Non-zero with the face's bend data attribute, 0 when it has none.
int FuAskBendAttrib(int face, int* attrib);
// 0 with the value read; non-zero when the attribute holds none.
int FuAskBendRadius(int attrib, double* radius);
int FuAskBendAngle(int attrib, double* angle);
int FuAskBendNeutralFactor(int attrib, double* neutralFactor);
// Stores a value (the last argument is the host's update flag). Kernel error.
int FuSetBendValue(int attrib, double radius, int update);
int FuSetBendAngle(int attrib, double angle, int update);
int FuSetBendNeutralFactor(int attrib, double neutralFactor, int update);
// Non-zero for an edge on a circle.
int FuIsCircularEdge(int edge);

}  // extern "C"
