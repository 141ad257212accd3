// Part services of simplified bodies and sheet-metal bends: a part's
// simplified-body objects, document variables built into the part
// services, and the material bend tables.
#pragma once

#include <com/com.h>

extern "C" {

// The simplified-body object of the part at the index (a reference is
// added): E_POINTER without an out pointer, E_NOINTERFACE for a part that
// keeps no simplified bodies, S_FALSE with null when it has none there.
HRESULT FsGetSimplifiedBody(int index, IUnknown* part, IUnknown** object);

// The name of a built-in document variable (a static string): 6 says
// whether sheet-metal bends take their values from the material's bend
// table (the value 58). E_INVALIDARG for an index without one.
HRESULT FsGetBuiltinVariableName(int index, const char** name);

// Material bend tables: per material a factor k, looked up as the bend
// allowance v = (radius + k * thickness) * angle. The host defines them.
HRESULT FsDefineMaterialBendFactor(const char* material, double factor);
void FsClearMaterialBendFactors();
// The document's material table: S_OK with its handle, S_FALSE and 0 when
// no material has a bend table.
HRESULT FsGetMaterialTable(IUnknown* document, int* table);
HRESULT FsLoadMaterialTable(int table);
// v for the material (its factor, or defaultFactor for a material the table
// lacks). E_INVALIDARG for an unknown table or a number that is not finite.
HRESULT FsLookupMaterialValue(int table, double* value, int reserved, double thickness, double radius, double angle,
                              const char* material, double defaultFactor);

}  // extern "C"
