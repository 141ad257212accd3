/*
 * Connects simplified bodies, feature arguments, naming ids, bend attributes and material tables
 * to the services that hold them. Most functions forward their arguments with a few fixed values;
 * those returning lists turn a TAG_LIST into a vector. Redirecting a feature argument takes the
 * most steps, because the argument record has to be looked up, used and freed in order. For
 * materials, the table number obtained from the document is what the load and lookup calls take.
 */
#include "frame/PlatformSimplify.h"

#include <entlist/taglist.h>
#include <featsvc/fs_simplify.h>
#include <featsvc/fs_topology.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_sheet_metal.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_body_feature.h>
#include <prefsvc/prefsvc.h>
#include <tarnbrook/host_simplify_interfaces.h>
#include <tarnbrook/records.h>

#include "frame/InputGuards.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"

namespace pf {

HRESULT GetSimplifiedBody(int index, IUnknown* part, IUnknown** object) {
    return FsGetSimplifiedBody(index, part, object);
}
HRESULT AskSimplifiedBodyList(IUnknown* object, std::vector<int>& bodies) {
    ComPtr<IJSimplifiedBodyList> o;
    HRESULT hr = QueryAs(object, &o);
    // On this early return bodies still holds whatever the caller passed in.
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = o->GetBodyList(kSimplifiedBodyListCode, 0, 0, 0, 0, 0, 0, &list);
    bodies = TagsOf(list);
    // The list is converted before hr is looked at, so the guard receives both the tags and the
    // call's status, and its result is what the caller sees.
    return RefuseForeignEntities(bodies, hr, "AskSimplifiedBodyList");
}
// S_FALSE passes a SUCCEEDED test, so a caller that needs to know whether the input was really
// redirected must compare with S_OK.
HRESULT RedirectFeatureArgument(IUnknown* feature, int argumentId, IUnknown* object, const IID& iid,
                                unsigned flags) {
    FsFeatureArgument argument{};
    HRESULT hr = FsGetFeatureArgument(feature, argumentId, &argument);
    if (hr == E_INVALIDARG) return S_FALSE;  // the relation has no such argument
    if (FAILED(hr)) return hr;
    // From here on the lookup has succeeded, so each way out frees the argument record exactly
    // once. A negative position or a null relation counts as having no such argument.
    if (argument.position < 0 || !argument.relation) {
        FsFreeFeatureArgument(&argument);
        return S_FALSE;
    }
    ComPtr<IJFeatureArguments> relation = ComQuery<IJFeatureArguments>(argument.relation);
    if (!relation) {
        FsFreeFeatureArgument(&argument);
        return E_NOINTERFACE;
    }
    // The record starts zeroed, so fields not set below are passed as zero.
    AssocArg record{};
    record.ref.object = object;
    record.ref.iid = iid;
    record.ref.flags = flags;
    hr = relation->SetArgument(argument.position, &record);
    // Freed only after SetArgument, which still needs the position held in the record.
    FsFreeFeatureArgument(&argument);
    return hr;
}
HRESULT AskFeatureIdList(IUnknown* part, int kind, std::vector<int>& ids) {
    TAG_LIST list;
    const HRESULT hr = NmAskFeatureIdList(part, kind, &list);
    // The ids are replaced even when the call fails, so hr must be checked before they are used.
    ids = TagsOf(list);
    return hr;
}
HRESULT AskBodyFeatureIds(int body, std::vector<int>& ids) {
    TAG_LIST list;
    const HRESULT hr = NmAskBodyFeatureIds(body, &list);
    ids = TagsOf(list);
    return hr;
}
HRESULT NameCopyOfBody(int body, IUnknown* part, int featureId, int base) {
    // The naming call takes the id by address; a local copy keeps the caller's value out of its
    // reach.
    int id = featureId;
    return NmNameCopiedBody(body, 1, part, &id, base, 0);
}
HRESULT QualifyBodyNames(int body, int index, const char* qualifier) {
    return NmQualifyBodyNames(body, index, qualifier);
}

int AskBendAttrib(int face) {
    int attrib = 0;
    // The return value here tells whether an attribute was found and is not an error code, so a
    // false result gives 0.
    return FuAskBendAttrib(face, &attrib) ? attrib : 0;
}
int AskBendRadius(int attrib, double* radius) { return FuAskBendRadius(attrib, radius); }
int AskBendAngle(int attrib, double* angle) { return FuAskBendAngle(attrib, angle); }
int SetBendValue(int attrib, double radius) { return FuSetBendValue(attrib, radius, 1); }
int SetBendAngle(int attrib, double angle) { return FuSetBendAngle(attrib, angle, 1); }
int SetBendNeutralFactor(int attrib, double factor) { return FuSetBendNeutralFactor(attrib, factor, 0); }
bool IsBendFace(int face) { return FuAskBendFaceAttrib(face) != 0; }
bool IsCircularEdge(int edge) { return FuIsCircularEdge(edge) != 0; }

HRESULT BuiltinVariableName(int index, const char** name) { return FsGetBuiltinVariableName(index, name); }
HRESULT PartMaterialType(std::string* material) { return JKelPrefsPartProperties().GetMaterialType(material); }
HRESULT GetMaterialTable(IUnknown* document, int* table) { return FsGetMaterialTable(document, table); }
HRESULT LoadMaterialTable(int table) { return FsLoadMaterialTable(table); }
HRESULT LookupMaterialValue(int table, double* value, double thickness, double radius, double angle,
                            const std::string& material, double defaultFactor) {
    // Thickness, radius and angle are all plain doubles, so the compiler will not notice if a
    // caller swaps them.
    return FsLookupMaterialValue(table, value, 0, thickness, radius, angle, material.c_str(), defaultFactor);
}

}  // namespace pf
