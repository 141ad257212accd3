// Thread table fixtures: files written into a private directory, the
// preferences' environment set for one test, the tables unloaded around it.
#pragma once

#include "hole/ThreadRecords.h"
#include "hole/ThreadTableRows.h"

#include <coreutil/errors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

inline void UnloadThreadTables() {
    char flag = 1;
    JMClearThreadDiametersInfo(&flag);
}

// Sets (or unsets, for nullopt) an environment variable for its lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class ThreadTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnloadThreadTables();
        char pattern[] = "/tmp/tb-thread-tables-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        UnloadThreadTables();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Loads one file: the loader's result.
    int Load(const std::string& path, int* status = nullptr) {
        int s = 0;
        int r = JMReadThreadDiametersFile(1, &s, path.c_str());
        if (status) *status = s;
        return r;
    }
    static const ThreadDiameterEntry* Table(int unit, int* count) {
        ThreadDiameterEntry* t[2] = {nullptr, nullptr};
        int c[2] = {0, 0};
        JMThreadTableState(0, nullptr, nullptr, &t[0], &c[0], &t[1], &c[1]);
        *count = c[unit];
        return t[unit];
    }
    static const ThreadDiameterEntry* Entry(int unit, double nominal) {
        int count = 0;
        const ThreadDiameterEntry* t = Table(unit, &count);
        for (int i = 0; i < count; ++i)
            if (t[i].nominalDiameter == nominal) return &t[i];
        return nullptr;
    }
    // The row of a designation in the set, as the lookup gives it (nullptr
    // when absent); the tables stay loaded.
    static const JMThreadInfo* Designated(int unit, const std::string& designation) {
        auto& set = JMThreadDesignations(unit);
        auto it = set.find(designation);
        return it == set.end() ? nullptr : &it->second;
    }

    std::string dir_;
};
