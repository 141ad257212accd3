#include "frame/PlatformPattern.h"

#include <featutil/fu_pattern.h>
#include <namingsvc/nm_pattern.h>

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

}  // namespace pf
