// Queries of the host's automation layer on feature-copy and body patterns:
// the inputs a pattern's parents map to.
#include "pattern/CopyPatternQueries.h"

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdlib>
#include <vector>

#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformPattern.h"
#include "frame/PlatformPatternQueries.h"
#include "pattern/OccurrenceTransforms.h"
#include "frame/PlatformHost.h"

namespace {

// A body pattern's relation holds the pattern, the body and the second input.
constexpr int kBodyPatternMinimumArguments = 3;
// A mirror pattern's relation holds the pattern, the first input, the mirror
// plane and the list of parents.
constexpr int kMirrorPatternMinimumArguments = 4;
constexpr int kMirrorPatternFirstArgument = 1;
constexpr int kMirrorPatternPlaneArgument = 2;
constexpr int kMirrorPatternListArgument = 3;
// The host's mapping value that puts the parent first in the transform list.
constexpr int kParentFirstValue = 1;
constexpr int kBodyPatternFirstArgument = 1;
constexpr int kBodyPatternSecondArgument = 2;

// The arguments of the relation computing a pattern, released on every path.
class PatternArguments {
public:
    // listPosition: the argument that is a list (its elements are the
    // relation's own), or -1.
    explicit PatternArguments(int listPosition = -1) : listPosition_(listPosition) {}
    PatternArguments(const PatternArguments&) = delete;
    PatternArguments& operator=(const PatternArguments&) = delete;
    ~PatternArguments() {
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (static_cast<int>(i) != listPosition_) pf::ReleaseArgumentArray(1, &records_[i]);
    }

    // Reads at least minimum arguments (E_FAIL on fewer or a failed read).
    HRESULT Read(IUnknown* pattern, int minimum, int* value) {
        ComPtr<IUnknown> relation;
        if (FAILED(pf::MapPatternParentsToInputs(pattern, relation, value))) return E_FAIL;
        ComPtr<IJRelationArguments> arguments = ComQuery<IJRelationArguments>(relation.Get());
        int count = 0;
        if (!arguments || FAILED(arguments->GetCount(&count)) || count < minimum) return E_FAIL;
        records_.assign(static_cast<std::size_t>(count), AssocArg{});
        if (FAILED(arguments->GetArguments(count, records_.data()))) {
            records_.clear();
            return E_FAIL;
        }
        return S_OK;
    }
    // Argument i's object (null when absent), a reference added.
    IUnknown* Object(int i) const {
        IUnknown* object = records_[static_cast<std::size_t>(i)].ref.object;
        if (object) object->AddRef();
        return object;
    }

    // The elements of a list argument.
    const AssocArg& Record(int i) const { return records_[static_cast<std::size_t>(i)]; }

private:
    int listPosition_;
    std::vector<AssocArg> records_;
};

}  // namespace

extern "C" HRESULT JMBodyPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IUnknown** second) {
    if (!pattern || !first) return E_INVALIDARG;
    *first = nullptr;
    if (second) *second = nullptr;
    PatternArguments arguments;
    int value = 0;
    if (FAILED(arguments.Read(pattern, kBodyPatternMinimumArguments, &value))) return E_FAIL;
    IUnknown* body = arguments.Object(kBodyPatternFirstArgument);
    if (second) {
        IUnknown* other = arguments.Object(kBodyPatternSecondArgument);
        if (!other) {
            if (body) body->Release();
            return E_FAIL;
        }
        *second = other;
    }
    *first = body;
    return S_OK;
}

extern "C" HRESULT JMMirrorPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IJPlane** plane, int* count,
                                                    IUnknown*** parents, int* value) {
    if (!pattern || !first || !plane || !count || !parents || !value) return E_INVALIDARG;
    *first = nullptr;
    *plane = nullptr;
    *count = 0;
    *parents = nullptr;
    PatternArguments arguments(kMirrorPatternListArgument);
    if (FAILED(arguments.Read(pattern, kMirrorPatternMinimumArguments, value))) return E_FAIL;
    ComPtr<IUnknown> planeObject;
    planeObject.Attach(arguments.Object(kMirrorPatternPlaneArgument));
    ComPtr<IJPlane> mirrorPlane = ComQuery<IJPlane>(planeObject.Get());
    if (!mirrorPlane) return E_FAIL;
    const AssocArg& list = arguments.Record(kMirrorPatternListArgument);
    if (list.list.count < 0 || (list.list.count > 0 && !list.list.elements)) return E_FAIL;
    std::vector<IUnknown*> present;
    for (std::int32_t i = 0; i < list.list.count; ++i)
        if (IUnknown* element = list.list.elements[i].object) present.push_back(element);
    IUnknown** array = nullptr;
    if (list.list.count > 0) {
        array = static_cast<IUnknown**>(std::calloc(static_cast<std::size_t>(list.list.count), sizeof(IUnknown*)));
        if (!array) return E_OUTOFMEMORY;
    }
    for (std::size_t i = 0; i < present.size(); ++i) {
        array[i] = ComIdentity(present[i]);
        array[i]->AddRef();
    }
    *first = arguments.Object(kMirrorPatternFirstArgument);
    *plane = mirrorPlane.Detach();
    *parents = array;
    *count = static_cast<int>(present.size());
    return S_OK;
}

namespace {

// The output array of a transform query: exactly an array of VARIANTs.
SAFEARRAY* TransformArray(VARIANT* out) {
    if (!out || out->vt != (VT_ARRAY | VT_VARIANT) || !out->parray) return nullptr;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(out->parray, &type)) || type != VT_VARIANT) return nullptr;
    return out->parray;
}

// Puts element i (VT_NULL for a null transform); E_FAIL out of bounds.
HRESULT PutTransform(SAFEARRAY* array, LONG i, const GTransform* transform) {
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) || i < low ||
        i > high)
        return E_FAIL;
    VARIANT element;
    VariantInit(&element);
    if (transform) {
        const HRESULT made = pf::TransformToVariant(transform, &element);
        if (FAILED(made)) return E_FAIL;
    } else {
        element.vt = VT_NULL;
    }
    const HRESULT hr = SafeArrayPutElement(array, &i, &element);
    VariantClear(&element);
    return FAILED(hr) ? E_FAIL : S_OK;
}

}  // namespace

extern "C" HRESULT JMGetPatternTransforms(IUnknown* pattern, int, VARIANT* out) {
    SAFEARRAY* array = TransformArray(out);
    if (!pattern || !array) return E_FAIL;
    ComPtr<IUnknown> parameters;
    int kind = 0;
    if (FAILED(pf::PatternParameterObject(pattern, parameters, &kind)) || !parameters) return E_FAIL;
    const bool parentFirst = kind == kParentFirstValue;
    OwnedOccurrences occurrences;
    ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(parameters.Get());
    ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(parameters.Get());
    HRESULT hr = E_FAIL;
    if (planar)
        hr = planar->GetPlanarOccurrences(&occurrences.list, 0);
    else if (spatial)
        hr = spatial->GetSpatialOccurrences(&occurrences.list, 0);
    if (FAILED(hr) || occurrences.list.count <= 0 || !occurrences.list.records) return E_FAIL;

    // Each occurrence's transform (absent: suppressed), in list order.
    const auto n = static_cast<std::size_t>(occurrences.list.count);
    std::vector<GTransform> transforms(n);
    std::vector<bool> present(n, false), identity(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (planar) {
            const auto& record = static_cast<const PlanarOccurrence*>(occurrences.list.records)[i];
            if (record.suppressed) continue;
            if (FAILED(PlanarOccurrenceToTransform(parameters.Get(), &record, &transforms[i]))) return E_FAIL;
        } else {
            const auto& record = static_cast<const SpatialOccurrence*>(occurrences.list.records)[i];
            if (record.suppressed) continue;
            transforms[i] = record.transform;
        }
        present[i] = true;
        identity[i] = McTransformIsIdentity(transforms[i]);
    }
    // The parent comes first: an identity occurrence changes places with element 0.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    if (parentFirst)
        for (std::size_t i = 1; i < n; ++i)
            if (present[order[i]] && identity[order[i]]) std::swap(order[0], order[i]);
    for (std::size_t slot = 0; slot < n; ++slot) {
        const std::size_t i = order[slot];
        if (FAILED(PutTransform(array, static_cast<LONG>(slot), present[i] ? &transforms[i] : nullptr))) return E_FAIL;
    }
    return S_OK;
}
