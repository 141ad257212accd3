// What the resize features share: the faces of their picked selections and
// the face change that resizes them.
#pragma once

#include <tarnbrook/records.h>

#include <entlist/taglist.h>

#include <vector>

#include "faceedit/FaceChange.h"

namespace faceedit {

// The faces of the n picked selections, each once, in the order picked.
// E_POINTER for a selection with no object, E_INVALIDARG for one whose
// entities can't be read or when no face is picked.
HRESULT PickedResizeFaces(const JIDREF* picked, int n, std::vector<int>& faces);

// QX_FACE_change on the body's faces; a feature error it sets is passed on
// to *featureError, except the warning that named faces changed in number.
int ChangeResizedFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                       const FaceChangeArgs& args, int* featureError);

}  // namespace faceedit
