// Thread table files on arbitrary bytes: read from memory (the same line
// reader and section reader files go through), then a lookup by designation
// and an unload. The loaded tables must stay consistent: counts match their
// arrays, texts are terminated, every designation of a set is an item of its
// table.
#include "hole/ThreadRecords.h"
#include "hole/ThreadTableRows.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void checkTable(int unit) {
    ThreadDiameterEntry* tables[2] = {nullptr, nullptr};
    int counts[2] = {0, 0};
    JMThreadTableState(0, nullptr, nullptr, &tables[0], &counts[0], &tables[1], &counts[1]);
    const ThreadDiameterEntry* t = tables[unit];
    int n = counts[unit];
    if (n < 0 || (n > 0) != (t != nullptr)) std::abort();
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(t[i].nominalDiameter) || t[i].count < 0) std::abort();
        if ((t[i].count > 0) != (t[i].items != nullptr)) std::abort();
        for (int k = 0; k < t[i].count; ++k) {
            const ThreadTableItem& item = t[i].items[k];
            if (!std::memchr(item.designation, 0, kThreadTextSize) || !std::memchr(item.taperText, 0, kThreadTextSize))
                std::abort();
            if (!std::isfinite(item.value1) || !std::isfinite(item.value2)) std::abort();
            if (item.threadClass < kThreadClassUNC || item.threadClass > kThreadClassOtherInch) std::abort();
        }
    }
    if (!JMThreadDesignationsInTable(unit)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char unload = 1;
    JMClearThreadDiametersInfo(&unload);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    JMReadThreadDataText(text, "fuzz input");
    checkTable(kThreadUnitInch);
    checkTable(kThreadUnitMetric);
    // Lookups go through the designation sets only: no file is read.
    for (int unit : {kThreadUnitInch, kThreadUnitMetric}) {
        ThreadDiameterEntry* copy = nullptr;
        int count = 0;
        char loaded[2] = {0, 0};
        JMThreadTableState(0, &loaded[0], &loaded[1], nullptr, nullptr, nullptr, nullptr);
        if (loaded[0] && loaded[1]) {
            if (JMGetThreadDiameterTable(unit, &copy, &count, nullptr) == 0) JMClearThreadDiameterTable(&copy, &count);
        }
        auto& set = JMThreadDesignations(unit);
        if (!set.empty()) {
            const JMThreadInfo& first = set.begin()->second;
            if (!(first.value1 > 0.0) && !(first.value2 > 0.0)) std::abort();
        }
    }
    unload = 1;
    JMClearThreadDiametersInfo(&unload);
    ThreadDiameterEntry* t = nullptr;
    int n = -1;
    JMThreadTableState(0, nullptr, nullptr, &t, &n, nullptr, nullptr);
    if (t || n != 0 || JMThreadDesignationCount(kThreadUnitInch) != 0) std::abort();
    return 0;
}
