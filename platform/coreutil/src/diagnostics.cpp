/*
 * Gives the process one private directory and opens files in it by plain name. Each opener checks
 * the name first, then asks for the directory, which is created on the first request, and fails if
 * its path is empty. The openers differ in what they do with an existing file: refuse it, append
 * to it or truncate it.
 */
#include <coreutil/diagnostics.h>
#include <coreutil/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

bool ValidName(const char* name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strchr(name, '/') == nullptr;
}

std::string PathOf(const char* name) { return JDiagnosticsDirectory() + "/" + name; }

// A directory that received no file is removed at exit; one holding
// diagnostics stays for the user to read.
void RemoveIfEmpty() {
    const std::string& dir = JDiagnosticsDirectory();
    // rmdir fails on a directory that still has entries, so no separate check for emptiness is
    // needed.
    if (!dir.empty()) ::rmdir(dir.c_str());
}

}  // namespace

const std::string& JDiagnosticsDirectory() {
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string templ = (base / "tarnbrook-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {  // mkdtemp creates it with mode 0700
            dir = buf.data();
            // Registered after the static dir was constructed, so at exit the handler runs before
            // that string is destroyed.
            std::atexit(RemoveIfEmpty);
        } else {
            HRerrEx(E_FAIL, "cannot create the diagnostics directory", __FILE__, __LINE__,
                    "JDiagnosticsDirectory");
        }
    });
    return dir;
}

int JCreateDiagnosticFd(const char* name) {
    if (!ValidName(name) || JDiagnosticsDirectory().empty()) return -1;
    return ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::FILE* JCreateDiagnosticFile(const char* name) {
    int fd = JCreateDiagnosticFd(name);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "w");
    // A failed fdopen leaves the descriptor open; after success the stream owns it and fclose
    // closes it.
    if (!f) ::close(fd);
    return f;
}

std::FILE* JOpenDiagnosticFileAppend(const char* name) {
    if (!ValidName(name) || JDiagnosticsDirectory().empty()) return nullptr;
    int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    // O_NOFOLLOW refuses only a symbolic link, so other non-regular files, such as a FIFO or a
    // device, are turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
}

std::FILE* JRewriteDiagnosticFile(const char* name) {
    if (!ValidName(name) || JDiagnosticsDirectory().empty()) return nullptr;
    int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    return f;
}

DWORD GetTempPathA(DWORD size, char* buf) {
    const std::string& dir = JDiagnosticsDirectory();
    if (dir.empty()) return 0;
    std::string path = dir + "/";
    // The two results count differently: for a path of 20 characters with its slash, size 20
    // returns 21 and writes nothing, while size 21 copies the text and returns 20.
    if (!buf || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
