// Occurrence transforms handed to the host's automation layer.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

extern "C" {

// The transform as a VARIANT holding an array of 16 doubles (VT_ARRAY |
// VT_R8), the 4 x 4 matrix in row-vector form: the scaled linear part
// transposed in rows 0-2, the translation in row 3. E_POINTER for null
// arguments; E_INVALIDARG for a transform with a value that is not finite;
// E_OUTOFMEMORY. The variant is overwritten (not cleared).
HRESULT FsTransformToVariant(const GTransform* transform, VARIANT* variant);

}  // extern "C"
