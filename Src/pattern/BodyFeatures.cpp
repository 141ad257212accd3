// Body features: the part-copy feature's recompute function, which has
// nothing to compute (the host copies the part itself).
#include <com/com.h>
#include <tarnbrook/records.h>

extern "C" HRESULT JMPartCopyAssocCFunction(int, AssocArg*, IUnknown*, IUnknown*, IUnknown**, void*) {
    return S_OK;
}
