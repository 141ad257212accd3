// The sheet-metal face data of moved faces and bodies: the second stored
// transform of a face's data is carried by the move (T S T^-1); data of the
// types that carry no transform is left alone.
#pragma once

#include "faceedit/FaceChange.h"

namespace faceedit {

// 0 or the first failing kernel code. A face without data is left alone.
int QXTransformSheetmetalAttributesOnFace(int face, int transform);
// Every face of a sheet-metal part's body; other bodies are left alone.
int QXTransformSheetmetalAttributes(int body, int transform);
// Every face of the map that still exists and has a transform; 3 when the
// face data's definition cannot be had.
int QXUpdateSheetmetalTransforms(const FaceTransformMap* transforms);

}  // namespace faceedit
