// Lists stored as runs shared between the versions of a list. Private to
// platform/gmkernel/src.
//
// A list is cut into runs at places its values choose (a value ends a run
// when its hash says so, and a run holds kMaxRun values at most), so an
// insertion or removal changes only the run it falls in; a run equal to one
// stored already, by any list, is shared, not stored again. The versions of
// a long list that differ by a few values so cost the runs their changes
// touched and a pointer per run. A run lives as long as a packed list holds
// it. Traits give the values' hash (mix), their equality (same) and the bits
// of the hash that, all clear, end a run (runEnd: about one value in
// runEnd + 1 ends one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace gmk {

template <class T, class Traits>
class SharedRuns {
public:
    struct Run {
        std::vector<T> values;
    };
    struct List {
        std::vector<std::shared_ptr<const Run>> runs;
        std::size_t size = 0;
    };

    // The values from first to last as runs (n: how many there are).
    template <class It>
    List pack(It first, It last, std::size_t n) {
        List out;
        out.size = n;
        std::vector<T> run;
        run.reserve(kMaxRun);
        std::size_t i = 0;
        for (It it = first; it != last; ++it, ++i) {
            run.push_back(*it);
            if ((Traits::mix(*it) & Traits::runEnd) == 0 || run.size() == kMaxRun || i + 1 == n) {
                out.runs.push_back(stored(run));
                run.clear();
            }
        }
        if (!run.empty()) out.runs.push_back(stored(run));  // (n was short)
        return out;
    }

    static std::vector<T> unpack(const List& l) {
        std::vector<T> v;
        v.reserve(l.size);
        for (const auto& run : l.runs) v.insert(v.end(), run->values.begin(), run->values.end());
        return v;
    }

    // Calls f with each value of the list in order.
    template <class F>
    static void forEach(const List& l, F&& f) {
        for (const auto& run : l.runs)
            for (const T& v : run->values) f(v);
    }

private:
    static constexpr std::size_t kMaxRun = 512;

    static std::uint64_t hashRun(const std::vector<T>& values) {
        std::uint64_t h = 1469598103934665603ull ^ values.size();
        for (const T& v : values) {
            h ^= Traits::mix(v);
            h *= 1099511628211ull;
        }
        return h;
    }

    static bool sameRun(const std::vector<T>& a, const std::vector<T>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Traits::same(a[i], b[i])) return false;
        return true;
    }

    std::shared_ptr<const Run> stored(const std::vector<T>& values) {
        const std::uint64_t h = hashRun(values);
        auto it = runs_.find(h);
        if (it != runs_.end())
            if (auto run = it->second.lock())
                if (sameRun(run->values, values)) return run;
        auto run = std::make_shared<Run>();
        run->values = values;
        std::shared_ptr<const Run> out = std::move(run);
        runs_[h] = out;
        if (runs_.size() > sweepAt_) {
            for (auto i = runs_.begin(); i != runs_.end();)
                i = i->second.expired() ? runs_.erase(i) : std::next(i);
            sweepAt_ = 2 * runs_.size() + 1024;
        }
        return out;
    }

    std::unordered_map<std::uint64_t, std::weak_ptr<const Run>> runs_;
    std::size_t sweepAt_ = 1024;
};

}  // namespace gmk
