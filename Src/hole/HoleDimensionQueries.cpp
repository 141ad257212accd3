// The dimensions of a hole's data and the size of its profile circle.
#include "hole/HoleDimensionQueries.h"

#include <com/variant.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "frame/FrameReport.h"
#include "frame/Platform.h"

namespace {

const char* const kDimensionsFunction = "JMGetDimensionsFromHoleData";
const char* const kDimensionUpdateName = "JMDimToHoleDataUpdateFunc";
// The dimension update function's inputs: the hole data, then 11 dimensions.
constexpr int kDimensionRelationArguments = 12;
constexpr int kDimensionOutputs = 11;
constexpr int kFirstClearedOutputs = 6;
constexpr int kHoleCircleRecordSize = 5;
constexpr int kHoleCircleFirstSize = 2;
constexpr int kHoleCircleSecondSize = 3;
constexpr int kSecondSize = 1;

// The next object of an enumerator (null at the end).
ComPtr<IUnknown> NextOf(IEnumUnknown* items) {
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    ComPtr<IUnknown> held;
    if (items && items->Next(1, &item, &fetched) == S_OK && fetched == 1) held.Attach(item);
    return held;
}

// The compute-function name of a relation is the dimension update's.
bool IsDimensionRelation(IJRelationArguments* relation) {
    char* name = nullptr;
    if (FAILED(relation->GetFunctionName(&name)) || !name) return false;
    const bool same = std::strcmp(name, kDimensionUpdateName) == 0;
    CoTaskMemFree(name);
    return same;
}

}  // namespace

extern "C" HRESULT JMGetDimensionsFromHoleData(IUnknown* holeData, IUnknown** dimension1, IUnknown** dimension2,
                                               IUnknown** dimension3, IUnknown** dimension4, IUnknown** dimension5,
                                               IUnknown** dimension6, IUnknown** dimension7, IUnknown** dimension8,
                                               IUnknown** dimension9, IUnknown** dimension10, IUnknown** dimension11) {
    const std::array<IUnknown**, kDimensionOutputs> outputs = {dimension1, dimension2, dimension3, dimension4,
                                                               dimension5, dimension6, dimension7, dimension8,
                                                               dimension9, dimension10, dimension11};
    if (!holeData || !dimension1 || !dimension2 || !dimension3)
        return TB_REPORT(E_INVALIDARG, "no hole data or no output", kDimensionsFunction);
    for (int i = 0; i < kFirstClearedOutputs; ++i)
        if (outputs[i]) *outputs[i] = nullptr;

    ComPtr<IJRelationStore> store;
    ComPtr<IEnumUnknown> relations;
    if (FAILED(pf::QueryAs(holeData, &store)) || !store || FAILED(store->EnumerateRelations(&relations)) ||
        !relations)
        return TB_REPORT(E_FAIL, "the hole data's relations cannot be asked", kDimensionsFunction);
    ComPtr<IJRelationArguments> found;
    for (ComPtr<IUnknown> item = NextOf(relations.Get()); item; item = NextOf(relations.Get())) {
        ComPtr<IJRelationArguments> relation;
        if (FAILED(pf::QueryAs(item.Get(), &relation)) || !relation) continue;
        if (IsDimensionRelation(relation.Get())) {
            found = relation;
            break;
        }
    }
    if (!found) return S_FALSE;
    int count = 0;
    if (FAILED(found->GetCount(&count))) return TB_REPORT(E_FAIL, "the relation's arguments cannot be counted", kDimensionsFunction);
    // Every dimension is read: a relation with fewer arguments is not the
    // dimension update's.
    if (count < kDimensionRelationArguments) return S_FALSE;
    std::unique_ptr<AssocArg[]> arguments(new (std::nothrow) AssocArg[static_cast<std::size_t>(count)]());
    if (!arguments) return TB_REPORT(E_OUTOFMEMORY, "no memory for the arguments", kDimensionsFunction);
    if (FAILED(found->GetArguments(count, arguments.get())))
        return TB_REPORT(E_FAIL, "the relation's arguments cannot be read", kDimensionsFunction);
    for (int i = 0; i < kDimensionOutputs; ++i) {
        if (!outputs[i]) continue;
        IUnknown* object = arguments[i + 1].ref.object;
        if (object) object->AddRef();
        *outputs[i] = object;
    }
    pf::ReleaseArgumentArray(count, arguments.get());
    return S_OK;
}

extern "C" HRESULT JMGetHoleDiameterFromProfile(IUnknown* profile, int which, double* sizeOut) {
    constexpr const char* kFunction = "JMGetHoleDiameterFromProfile";
    if (!profile || !sizeOut) return TB_REPORT(E_INVALIDARG, "no profile or no output", kFunction);
    *sizeOut = 0.0;
    ComPtr<IJFeatureContext> context;
    ComPtr<IEnumUnknown> members;
    if (FAILED(pf::QueryAs(profile, &context)) || !context || FAILED(context->Enumerate(&members)) || !members)
        return TB_REPORT(E_FAIL, "the profile's members cannot be asked", kFunction);
    ComPtr<IUnknown> member = NextOf(members.Get());
    if (!member) return S_OK;
    ComPtr<IJFeatureContext> memberContext;
    ComPtr<IEnumUnknown> elements;
    if (FAILED(pf::QueryAs(member.Get(), &memberContext)) || !memberContext ||
        FAILED(memberContext->Enumerate(&elements)) || !elements)
        return TB_REPORT(E_FAIL, "the member's elements cannot be asked", kFunction);
    for (ComPtr<IUnknown> element = NextOf(elements.Get()); element; element = NextOf(elements.Get())) {
        ComPtr<IJProfileCircle> circle;
        if (FAILED(pf::QueryAs(element.Get(), &circle)) || !circle) continue;
        double record[kHoleCircleRecordSize] = {0, 0, 0, 0, 0};
        if (FAILED(circle->GetCircleRecord(record))) return TB_REPORT(E_FAIL, "the hole circle cannot be read", kFunction);
        *sizeOut = record[which == kSecondSize ? kHoleCircleSecondSize : kHoleCircleFirstSize];
        return S_OK;
    }
    return S_OK;
}
