// Queries of the host's automation layer on feature-copy and body patterns:
// the inputs a pattern's parents map to.
#include "pattern/CopyPatternQueries.h"

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <vector>

#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformHost.h"

namespace {

// A body pattern's relation holds the pattern, the body and the second input.
constexpr int kBodyPatternMinimumArguments = 3;
constexpr int kBodyPatternFirstArgument = 1;
constexpr int kBodyPatternSecondArgument = 2;

// The arguments of the relation computing a pattern, released on every path.
class PatternArguments {
public:
    PatternArguments() = default;
    PatternArguments(const PatternArguments&) = delete;
    PatternArguments& operator=(const PatternArguments&) = delete;
    ~PatternArguments() { pf::ReleaseArgumentArray(static_cast<int>(records_.size()), records_.data()); }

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

private:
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
