/*
 * Stands in for the boolean under the same symbol name: it logs the call in one shared record,
 * then answers with a failure code or forwards the unchanged arguments to the next definition the
 * dynamic linker finds.
 */
#include "boolean_seam.h"

#include <dlfcn.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>

BooleanSeam& Seam() {
    static BooleanSeam seam;
    return seam;
}

namespace {
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

extern "C" int FuBodyBoolean(int target, int nTools, const int* tools, const void* options, int* nBodies,
                             int** bodies) {
    using Boolean = int (*)(int, int, const int*, const void*, int*, int**);
    // RTLD_NEXT skips this definition; an ordinary lookup could find it again and recurse.
    static const Boolean real = reinterpret_cast<Boolean>(dlsym(RTLD_NEXT, "FuBodyBoolean"));
    const std::string label = FuAskKernelCallLabel();
    Seam().labels.push_back(label);
    const auto* record = static_cast<const GM_boolean_o10_t*>(options);
    // The version is tested before topology_match is read.
    Seam().matchCounts.push_back(record && record->o_t_version == 10 && record->topology_match
                                     ? record->topology_match->n_matches
                                     : -1);
    for (const std::string& suffix : Seam().failing)
        if (EndsWith(label, suffix)) return Seam().failCode ? Seam().failCode : GM_ERR_bool_failed;
    return real ? real(target, nTools, tools, options, nBodies, bodies) : GM_ERR_bad_argument;
}
