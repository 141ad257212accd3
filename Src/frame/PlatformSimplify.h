// Platform calls of simplified bodies and sheet-metal bends: the part's
// simplified-body objects and the feature ids of parts and bodies, the bend
// data of bend faces, and the material bend tables. Part of the facade
// (namespace pf), included where these are used.
#pragma once

#include <com/com.h>

#include <string>
#include <vector>

namespace pf {

// ---- simplified bodies ------------------------------------------------------------------
// The part's simplified-body object at the index (FsGetSimplifiedBody; a
// reference the caller releases); S_FALSE with null when there is none.
HRESULT GetSimplifiedBody(int index, IUnknown* part, IUnknown** object);
// The simplified bodies an object lists (IJSimplifiedBodyList GetBodyList
// with code 20 and six zeros).
HRESULT AskSimplifiedBodyList(IUnknown* object, std::vector<int>& bodies);
// The naming ids of the part's features of a result kind (NmAskFeatureIdList)
// and the feature ids a body's names carry (NmAskBodyFeatureIds).
HRESULT AskFeatureIdList(IUnknown* part, int kind, std::vector<int>& ids);
HRESULT AskBodyFeatureIds(int body, std::vector<int>& ids);
HRESULT NameCopyOfBody(int body, IUnknown* part, int featureId, int base);  // NmNameCopiedBody(b, 1, p, id, base, 0)
HRESULT QualifyBodyNames(int body, int index, const char* qualifier);       // NmQualifyBodyNames
// The input that the feature's relation reads as the argument (by id) made
// a reference to the object under the interface with the flags
// (FsGetFeatureArgument, then the relation's IJFeatureArguments
// SetArgument); S_FALSE when the relation has no such argument.
HRESULT RedirectFeatureArgument(IUnknown* feature, int argumentId, IUnknown* object, const IID& iid,
                                unsigned flags);

// ---- bends ------------------------------------------------------------------------------
// The bend data of a bend face: the attribute (0 when none), its radius and
// angle (0 when read), and their stores (kernel error).
int AskBendAttrib(int face);                                  // FuAskBendAttrib
int AskBendRadius(int attrib, double* radius);                // FuAskBendRadius
int AskBendAngle(int attrib, double* angle);                  // FuAskBendAngle
int SetBendValue(int attrib, double radius);                  // FuSetBendValue(a, r, 1)
int SetBendAngle(int attrib, double angle);                   // FuSetBendAngle(a, angle, 1)
int SetBendNeutralFactor(int attrib, double factor);          // FuSetBendNeutralFactor(a, k, 0)
bool IsBendFace(int face);                                    // FuAskBendFaceAttrib
bool IsCircularEdge(int edge);                                // FuIsCircularEdge

// ---- materials --------------------------------------------------------------------------
HRESULT BuiltinVariableName(int index, const char** name);    // FsGetBuiltinVariableName
// The material of the part (JKelPrefsPartProperties::GetMaterialType) and
// its bend table: FsGetMaterialTable (S_FALSE: none), FsLoadMaterialTable,
// FsLookupMaterialValue (t, r, angle, material, default factor).
HRESULT PartMaterialType(std::string* material);
HRESULT GetMaterialTable(IUnknown* document, int* table);
HRESULT LoadMaterialTable(int table);
HRESULT LookupMaterialValue(int table, double* value, double thickness, double radius, double angle,
                            const std::string& material, double defaultFactor);

}  // namespace pf
