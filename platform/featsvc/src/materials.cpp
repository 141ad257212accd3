// Document variables built into the part services and the material bend
// tables of sheet-metal parts.
#include <featsvc/fs_simplify.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace {

// Built-in variable 6: whether bends read the material's bend table.
constexpr int kBendTableVariableIndex = 6;
constexpr const char* kBendTableVariableName = "SheetMetalBendTableUse";
// The one material table of the session.
constexpr int kMaterialTableHandle = 1;

// Guards the map of bendFactors(), which does no locking itself, so a caller takes this lock
// before touching the map.
std::mutex& materialLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, double>& bendFactors() {
    static std::map<std::string, double> factors;
    return factors;
}

}  // namespace

extern "C" {

// The name handed out is a static string that the caller must not free. For an index other than 6
// it is null.
HRESULT FsGetBuiltinVariableName(int index, const char** name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (index != kBendTableVariableIndex) return E_INVALIDARG;
    *name = kBendTableVariableName;
    return S_OK;
}

// A second call for the same material replaces its factor. Zero and negative factors are accepted;
// only non-finite ones are refused.
HRESULT FsDefineMaterialBendFactor(const char* material, double factor) {
    if (!material || !*material || !std::isfinite(factor)) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(materialLock());
    bendFactors()[material] = factor;
    return S_OK;
}

void FsClearMaterialBendFactors() {
    std::lock_guard<std::mutex> g(materialLock());
    bendFactors().clear();
}

// The handle exists only while at least one factor is defined. S_FALSE also passes SUCCEEDED, so
// callers have to look at the handle or compare with S_OK.
HRESULT FsGetMaterialTable(IUnknown*, int* table) {
    if (!table) return E_POINTER;
    std::lock_guard<std::mutex> g(materialLock());
    *table = bendFactors().empty() ? 0 : kMaterialTableHandle;
    return *table ? S_OK : S_FALSE;
}

HRESULT FsLoadMaterialTable(int table) { return table == kMaterialTableHandle ? S_OK : E_INVALIDARG; }

// With radius 3, thickness 2, factor 0.5 and angle 2 the value is (3 + 0.5 * 2) * 2 = 8.
HRESULT FsLookupMaterialValue(int table, double* value, int, double thickness, double radius, double angle,
                              const char* material, double defaultFactor) {
    if (!value) return E_POINTER;
    if (table != kMaterialTableHandle || !std::isfinite(thickness) || !std::isfinite(radius) ||
        !std::isfinite(angle) || !std::isfinite(defaultFactor))
        return E_INVALIDARG;
    double k = defaultFactor;
    {
        std::lock_guard<std::mutex> g(materialLock());
        // A null material must not reach find(), which would build a std::string from it; it takes
        // the default factor, as an unknown material does.
        auto it = material ? bendFactors().find(material) : bendFactors().end();
        if (it != bendFactors().end()) k = it->second;
    }
    *value = (radius + k * thickness) * angle;
    return S_OK;
}

}  // extern "C"
