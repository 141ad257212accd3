// The host finds recompute functions by name: every name of the export list
// must resolve in libtarnbrook.so, and the library exports nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExportList {
    std::vector<std::string> cNames;
    std::vector<std::string> cxxNames;
};

ExportList readExports() {
    ExportList list;
    std::ifstream in(TB_EXPORTS_FILE);
    EXPECT_TRUE(in.good()) << TB_EXPORTS_FILE;
    std::string line;
    bool cxx = false;
    while (std::getline(in, line)) {
        auto b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        line = line.substr(b);
        if (line == "[c++]") { cxx = true; continue; }
        if (line == "[c]") { cxx = false; continue; }
        // Drop an " @ordinal" and trailing blanks; C++ names may hold blanks
        // ("Class::operator=(Class const&)").
        auto at = line.find('@');
        if (at != std::string::npos) line.resize(at);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        (cxx ? list.cxxNames : list.cNames).push_back(line);
    }
    return list;
}

std::set<std::string> definedDynamicSymbols(const char* demangle) {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only ") + demangle + " '" TB_LIBRARY_FILE "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // "<address> <type> <name>"
        auto s1 = l.find(' ');
        if (s1 == std::string::npos) continue;
        auto s2 = l.find(' ', s1 + 1);
        if (s2 == std::string::npos) continue;
        std::string name = l.substr(s2 + 1);
        auto at = name.find('@');
        if (at != std::string::npos) name.resize(at);
        names.insert(name);
    }
    pclose(p);
    return names;
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
}

}  // namespace

TEST(Exports, EveryListedFunctionResolvesByName) {
    void* lib = dlopen(TB_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const auto& name : readExports().cNames)
        EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << "missing export " << name;
    dlclose(lib);
}

TEST(Exports, LibraryExportsNothingBeyondTheList) {
    ExportList list = readExports();
    std::set<std::string> listed(list.cNames.begin(), list.cNames.end());
    std::set<std::string> demangled = definedDynamicSymbols("-C");
    for (const auto& sym : definedDynamicSymbols("")) {
        if (listed.count(sym)) continue;
        // C++ members are checked in their demangled spelling below.
        if (sym.rfind("_Z", 0) == 0) continue;
        ADD_FAILURE() << "unlisted export " << sym;
    }
    for (const auto& sym : demangled) {
        if (listed.count(sym)) continue;
        if (sym.find("::") == std::string::npos && sym.find('(') == std::string::npos) continue;
        bool ok = false;
        for (const auto& p : list.cxxNames) ok = ok || matchesPattern(sym, p);
        EXPECT_TRUE(ok) << "unlisted C++ export " << sym;
    }
}
