// Point-table files for the curve-by-table tests: a private directory made
// safely under the temp directory, and text written into it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// A private directory for the files of one test, removed with them.
class TempDir {
public:
    TempDir() {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tbtable-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        for (const std::string& f : files_) std::remove(f.c_str());
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

inline void WriteText(const std::string& path, const std::string& text,
                      std::ios::openmode mode = std::ios::binary | std::ios::trunc) {
    std::ofstream out(path, mode);
    out << text;
}
