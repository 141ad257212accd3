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

// A C++ entry of the list is a pattern ("Class::*") when it holds no
// argument list and ends in '*'; otherwise it is one member, spelt as nm -C
// prints it.
bool isPattern(const std::string& entry) {
    return !entry.empty() && entry.back() == '*' && entry.find('(') == std::string::npos;
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
    if (isPattern(pattern)) return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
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

// The C++ part of the list reaches the dynamic symbol table: every member
// named in full is exported, and every class pattern exports members of its
// class beyond those named in full (the link's version script would match a
// pattern written as a quoted name literally, and export none of them).
TEST(Exports, EveryListedCxxMemberIsExported) {
    const ExportList list = readExports();
    const std::set<std::string> demangled = definedDynamicSymbols("-C");
    const std::set<std::string> listed(list.cxxNames.begin(), list.cxxNames.end());
    for (const auto& name : list.cxxNames) {
        if (!isPattern(name)) {
            EXPECT_TRUE(demangled.count(name)) << "missing C++ export " << name;
            continue;
        }
        int beyond = 0;
        for (const auto& sym : demangled) beyond += matchesPattern(sym, name) && !listed.count(sym);
        EXPECT_GT(beyond, 0) << "pattern " << name << " exports no member beyond those listed";
    }
}

// A host resolves members of the exported classes by their linkage names.
TEST(Exports, MembersOfExportedClassesResolveByName) {
    void* lib = dlopen(TB_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* members[] = {
        "_ZN18JMLoftCrossSectionC1Ev",            // JMLoftCrossSection::JMLoftCrossSection()
        "_ZN18JMLoftCrossSectionD1Ev",            // JMLoftCrossSection::~JMLoftCrossSection()
        "_ZN18JMLoftCrossSection7ReverseEv",      // JMLoftCrossSection::Reverse()
        "_ZN19JMLoftCrossSections4InitEl",        // JMLoftCrossSections::Init(long)
        "_ZN19JMLoftCrossSections5ResetEv",       // JMLoftCrossSections::Reset()
        "_ZN19JMLoftCrossSectionsD1Ev",           // JMLoftCrossSections::~JMLoftCrossSections()
        // the members the loft's callers reach by name
        "_ZN18JMLoftCrossSection14GetWorkingBodyEv",                 // JMLoftCrossSection::GetWorkingBody()
        "_ZN19JMLoftCrossSections8GetCountEv",                       // JMLoftCrossSections::GetCount()
        "_ZN19JMLoftCrossSectionsixEl",                              // JMLoftCrossSections::operator[](long)
        "_ZN19JMLoftCrossSections24GetReadOnlyCrossSectionsEv",      // ::GetReadOnlyCrossSections()
        "_ZN19JMLoftCrossSections18GetReadOnlyOriginsEv",            // ::GetReadOnlyOrigins()
        "_ZN19JMLoftCrossSections37VerifyWireCrossSectionFlowOutOfOriginEv",
        "_ZN19JMLoftCrossSections19CreateVertexMatchesEP24GM_BODY_vertex_matches_s",
        ("_ZN19JMLoftCrossSections25CreateBodyAndAttributeSetEP11QX_SKIN_OUTiP14QX_PROFILE_CVSiS3_PP18"
         "tagJMFaceToEdgeMapP8TAG_LISTS8_Rii"),
    };
    for (const char* m : members) EXPECT_NE(dlsym(lib, m), nullptr) << "missing export " << m;
    dlclose(lib);
}
