// Body checks and diagnostic saves.
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>

#include <coreutil/diagnostics.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// A diagnostics file name from a caller's name: letters, digits, '.', '_'
// and '-' are kept, anything else becomes '_'; a running number keeps the
// names of one process apart.
std::string diagnosticName(const char* name) {
    static std::atomic<int> counter{0};
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        out += ok ? c : '_';
    }
    if (out.empty() || out == "." || out == "..") out = "body";
    return std::to_string(++counter) + "_" + out + ".kxt_txt";
}

// Writes the bodies to a new file of the private diagnostics directory.
int saveBodies(const std::vector<int>& bodies, const char* name) {
    if (bodies.empty()) return GM_ERR_OK;
    std::string file = diagnosticName(name);
    int fd = JCreateDiagnosticFd(file.c_str());
    if (fd < 0) return GM_ERR_general;
    ::close(fd);
    std::string path = JDiagnosticsDirectory() + "/" + file;
    return GM_PART_transmit(static_cast<int>(bodies.size()), bodies.data(), path.c_str(), nullptr);
}

}  // namespace

extern "C" int FsDebugCheckBody(int body, const char* name) {
    int cls = 0;
    if (body == 0 || GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return 0;
    int nFaults = 0;
    GM_check_fault_t* faults = nullptr;
    int err = GM_BODY_check(body, &nFaults, &faults);
    if (faults) GM_MEMORY_free(faults);
    if (FuAskDebugFlag(3)) saveBodies({body}, name);
    return err == GM_ERR_OK && nFaults == 0 ? 1 : 0;
}

extern "C" int FsDebugSaveEntityList(TAG_LIST* entities, const char* name) {
    if (!entities || !FuAskDebugFlag(3)) return GM_ERR_OK;
    std::vector<int> bodies;
    for (int i = 0; i < entities->Count(); ++i) {
        int t = (*entities)[i], cls = 0;
        if (t != 0 && GM_ENTITY_ask_class(t, &cls) == GM_ERR_OK && cls == GM_CLASS_body) bodies.push_back(t);
    }
    return saveBodies(bodies, name);
}
