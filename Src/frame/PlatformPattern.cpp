#include "frame/PlatformPattern.h"

#include <featsvc/featsvc.h>
#include <featsvc/fs_pattern.h>
#include <gmkernel/gm_group.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <namingsvc/nm_pattern.h>

namespace {

// Element type of the host's arrays of objects.
constexpr int kUnknownArrayElements = VT_UNKNOWN;

}  // namespace

namespace pf {

int BodyPattern(const std::vector<int>& seeds, const std::vector<int>& transforms, const int options[6],
                FacePatternResult& result) {
    result = FacePatternResult{};
    FuPatternResult raw{};
    const int err = FuBodyPattern(int(seeds.size()), seeds.data(), int(transforms.size()), transforms.data(),
                                  options, &raw);
    result.overall = raw.overall;
    for (int k = 0; k < raw.n_entries; ++k) {
        FacePatternEntry e;
        e.status = raw.entries[k].status;
        if (raw.entries[k].copies) e.copies.assign(raw.entries[k].copies, raw.entries[k].copies + raw.entries[k].n_copies);
        result.entries.push_back(std::move(e));
    }
    FuFreePatternResult(&raw);
    return err;
}

HRESULT NamePatternInstance(int face, IUnknown* domain, int capacity, int* b, int* a, int* n) {
    return NmNamePatternInstance(face, domain, capacity, b, a, n, 0);
}

int PatternOccurrenceAttdef() { return FuAskPatternOccurrenceAttdef(); }
int PatternDataAttdef() { return FuAskPatternDataAttdef(); }

HRESULT SafeArrayObjects(SAFEARRAY* array, std::vector<ComPtr<IUnknown>>& objects) {
    objects.clear();
    int n = 0;
    void* items = nullptr;
    const HRESULT hr = FsSafeArrayToArray(array, kUnknownArrayElements, &n, &items);
    if (FAILED(hr)) return hr;
    auto* unknowns = static_cast<IUnknown**>(items);
    for (int i = 0; i < n; ++i) objects.emplace_back(unknowns[i]);
    FsFreeTypedArray(items, n, kUnknownArrayElements);
    return hr;
}

HRESULT PatternMatrixValues(const VARIANT* element, double values[16]) { return FsGetPatternInfo(element, values); }

HRESULT PatternParameterObject(IUnknown* patternFeature, ComPtr<IUnknown>& parameters, int* kind) {
    IUnknown* object = nullptr;
    const HRESULT hr = FsGetPatternParameters(patternFeature, &object, kind);
    parameters.Attach(object);
    return hr;
}

int PartDeleteAttribs(int part, int attdef) { return GM_PART_delete_attribs(part, attdef, nullptr); }

int GroupAddEntities(int group, const std::vector<int>& entities) {
    return GM_GROUP_add_entities(group, static_cast<int>(entities.size()), entities.data());
}
int GroupAskClass(int group, int* memberClass) { return GM_GROUP_ask_class(group, memberClass); }
int GroupAskOwner(int group, int* body) { return GM_GROUP_ask_owner(group, body); }
int PartAskGroups(int part, std::vector<int>& groups) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_PART_ask_groups(part, &n, &a);
    groups.assign(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return err;
}
int EntityAskGroups(int entity, std::vector<int>& groups) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_ENTITY_ask_groups(entity, &n, &a);
    groups.assign(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return err;
}

}  // namespace pf
