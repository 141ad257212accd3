// Test-case file names: the number is chosen by creating the case's input
// file exclusively in the private diagnostics directory, so two writers never
// get the same name and no existing file or link is ever opened.

#include "loft/LoftTestCase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/LoftSurfaceBody.h"

namespace loft {

namespace {
constexpr std::size_t kMaxPrefix = 64;
constexpr std::size_t kNameRoom = 260;  // the caller's buffer, terminator included
constexpr int kLastSerial = 999;
constexpr char kCaseExtension[] = ".in";  // one spelling for probe and write

// Whether an entry of that name exists in the folder (a link counts, it is
// not followed).
bool TakenInFolder(const char* folder, const std::string& file) {
    if (!folder || !*folder) return false;
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(std::filesystem::path(folder) / file, ec);
    return !ec && st.type() != std::filesystem::file_type::not_found;
}
}  // namespace

bool IsTestCasePrefix(const char* prefix) {
    if (!prefix) return false;
    const std::size_t n = std::strlen(prefix);
    if (n == 0 || n > kMaxPrefix) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = prefix[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace loft

extern "C" int QX_ATP_GetUniqueFilename(const char* folder, const char* prefix, char* name) {
    if (!name || !loft::IsTestCasePrefix(prefix)) return 0;
    for (int i = 1; i <= loft::kLastSerial; ++i) {
        char serial[12];  // room for any int: the optimiser cannot always see i's range
        std::snprintf(serial, sizeof serial, "%03d", i);
        const std::string base = std::string(prefix) + serial;
        const std::string file = base + loft::kCaseExtension;
        if (loft::TakenInFolder(folder, file)) continue;
        errno = 0;
        std::FILE* f = pf::CreateDiagnosticFile(file.c_str());
        if (!f) {
            if (errno == EEXIST || errno == ELOOP) continue;
            return 0;
        }
        std::fclose(f);
        if (base.size() >= loft::kNameRoom) return 0;
        std::memcpy(name, base.c_str(), base.size() + 1);
        return 1;
    }
    return 0;
}

namespace loft {
namespace {
constexpr int kTestCaseDebugFlag = 5;
constexpr char kBodyFileFormat[] = "%sW%d.KXT";

void PrintBodyPath(std::FILE* f, const std::string& path) { std::fprintf(f, "xt_body: %s\n", path.c_str()); }
void PrintPosition(std::FILE* f, const tagGPosition& p) { std::fprintf(f, "%.14f %.14f %.14f \n", p.x, p.y, p.z); }
void PrintUnitVector(std::FILE* f, const tagGUnitVector& v) {
    std::fprintf(f, "%.14f %.14f %.14f \n", v.x, v.y, v.z);
}
}  // namespace
}  // namespace loft

// The caller's folder is not written to: the body goes to the private
// diagnostics directory and the printed path names it there.
extern "C" int PrintLoftSurfData(std::FILE* file, LoftCSRecord* record, int index, const char* prefix,
                                 const char* /*folder*/) {
    constexpr char kFunction[] = "PrintLoftSurfData";
    if (!file || !record || !loft::IsTestCasePrefix(prefix) || index < 0) return 0;
    const bool dump = pf::DebugFlag(loft::kTestCaseDebugFlag);
    char bodyFile[96];
    std::snprintf(bodyFile, sizeof bodyFile, loft::kBodyFileFormat, prefix, index);
    std::fprintf(file, "cstype: %d\n", record->kind);
    std::fprintf(file, "origin_ref: %d\n", record->originRef);
    loft::PrintBodyPath(file, dump ? pf::DiagnosticsDirectory() + "/" + bodyFile : std::string(bodyFile));
    const int count = record->edges ? record->edgeCount : 0;
    std::fprintf(file, "num_ordered_edges: %d\n", count);
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (int err = pf::AskIdentifier(record->edges[i], &id)) {
            TB_KERNEL_REPORT(err, "the identifier of a section edge", kFunction);
            return 0;
        }
        if (id == 0) return 1;
        std::fprintf(file, "%d\n", id);
    }
    std::fprintf(file, "forward_flag: %d\n", record->sense);
    loft::PrintPosition(file, record->startPosition);
    loft::PrintUnitVector(file, record->direction);
    if (!dump) return 1;
    std::FILE* reserved = pf::CreateDiagnosticFile(bodyFile);
    if (!reserved) return 0;
    std::fclose(reserved);
    return pf::TransmitBody(record->wireBody, pf::DiagnosticsDirectory() + "/" + bodyFile) == 0 ? 1 : 0;
}
