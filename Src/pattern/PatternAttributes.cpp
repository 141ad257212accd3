// Pattern attributes: the retired entry that recorded several features at
// once (patterns record one feature at a time).
#include <com/com.h>

extern "C" HRESULT QXCreatePatternAttributesForFeatures() { return E_NOTIMPL; }
