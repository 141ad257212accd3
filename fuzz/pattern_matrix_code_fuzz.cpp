// Feeds arbitrary bytes to the decoder of stored occurrence matrices, laid
// out as the pattern data attribute keeps them: the codes of the occurrences
// and then their free values. A decode either fails cleanly or gives a
// matrix that codes back to the same code (a free value that happens to be
// 0, 1 or -1 codes back as that value).
#include "pattern/PatternMatrixCode.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool NearUnitOrZero(double v) {
    return std::fabs(v) <= DBL_EPSILON || std::fabs(v - 1.0) <= DBL_EPSILON || std::fabs(v + 1.0) <= DBL_EPSILON;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte: how many codes follow (the rest are free values).
    const std::size_t wanted = data[0];
    std::size_t at = 1;
    std::vector<std::uint32_t> codes;
    while (codes.size() < wanted && at + 4 <= size) {
        std::uint32_t c = 0;
        std::memcpy(&c, data + at, 4);
        codes.push_back(c);
        at += 4;
    }
    std::vector<double> values((size - at) / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), data + at, values.size() * sizeof(double));
    const int count = static_cast<int>(values.size());
    const double* list = (size - at) % 2 ? nullptr : values.data();  // sometimes no list at all

    int position = 0;
    for (std::uint32_t code : codes) {
        double m[kPatternMatrixElements];
        const int before = position;
        const HRESULT hr = DecodePatternMatrix(code, list, count, &position, m);
        if (FAILED(hr)) {
            if (position != before) std::abort();
            if (hr != E_FAIL && hr != E_INVALIDARG) std::abort();
            break;
        }
        if (position < before || position > count) std::abort();
        std::vector<double> again;
        const std::uint32_t recoded = EncodePatternMatrix(m, again);
        for (int i = 0; i < kPatternMatrixElements; ++i) {
            const std::uint32_t a = (code >> (2 * i)) & 3u, b = (recoded >> (2 * i)) & 3u;
            if (a != b && !(a == kPatternElementFree && NearUnitOrZero(m[i]))) std::abort();
        }
    }
    return 0;
}
