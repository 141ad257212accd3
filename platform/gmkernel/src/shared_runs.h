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
// runEnd + 1 ends one); sameAsBytes, where given and true, says two values
// are the same exactly when their bytes are (plain ints).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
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

    // The list's values as runs. A run stored already is shared without
    // copying the values. Values: a std::vector<T>, or any sequence with
    // size() and an operator[] giving const T& (a view of values held
    // elsewhere: only the runs stored anew copy them).
    template <class Values>
    List pack(const Values& values) {
        List out;
        out.size = values.size();
        std::size_t start = 0;
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::uint32_t m = Traits::mix(values[i]);
            h = (i == start ? kSeed : h) ^ m;
            h *= kPrime;
            if ((m & Traits::runEnd) == 0 || i + 1 - start == kMaxRun || i + 1 == values.size()) {
                out.runs.push_back(stored(values, start, i + 1 - start, h ^ (i + 1 - start)));
                start = i + 1;
            }
        }
        return out;
    }

    // The same runs as pack(values), found faster when the list is close to
    // one packed already (like: an earlier version of it): where the values
    // go on as one of like's runs, and that run ends where pack() would end
    // one, the run is taken as it is, compared but neither hashed nor looked
    // up; elsewhere runs are cut as pack() cuts them, and after each such cut
    // the runs of like just after the last one taken are tried again, then,
    // after two cuts in a row, any that begins with the next value. (A run
    // that fits is the run pack() would cut there, so which is tried first
    // changes only the cost.)
    template <class Values>
    List pack(const Values& values, const List& like) {
        if (like.runs.empty()) return pack(values);
        // like's runs by their first value, made only when the list does not
        // go on as like's runs near where it left them (most changes never
        // need it: reading every run of like costs more than cutting a few)
        std::unordered_multimap<std::uint32_t, std::size_t> startingWith;
        auto indexLike = [&] {
            if (!startingWith.empty()) return;
            startingWith.reserve(like.runs.size());
            for (std::size_t k = 0; k < like.runs.size(); ++k)
                if (!like.runs[k]->values.empty()) startingWith.emplace(Traits::mix(like.runs[k]->values[0]), k);
        };
        const std::size_t n = values.size();
        // like's run k, when the values from i go on as it and pack() would
        // end a run where it ends
        auto fits = [&](std::size_t k, std::size_t i) {
            if (k >= like.runs.size()) return false;
            const std::vector<T>& r = like.runs[k]->values;
            const std::size_t len = r.size();
            if (len == 0 || len > n - i || !sameRun(r, values, i, len)) return false;
            return (Traits::mix(r.back()) & Traits::runEnd) == 0 || len == kMaxRun || i + len == n;
        };
        List out;
        out.size = n;
        out.runs.reserve(like.runs.size() + like.runs.size() / 8 + 4);
        std::size_t i = 0, next = 0;
        std::size_t cuts = 0;  // runs cut since one of like's was last taken
        while (i < n) {
            // like's run after the one taken last, or one of the few after
            // it (a change replaces a run or two, and the list goes on as
            // the runs after them); after two cuts in a row, any run of like
            std::size_t k = like.runs.size();
            for (std::size_t w = 0; w < kNearRuns && k == like.runs.size(); ++w)
                if (fits(next + w, i)) k = next + w;
            if (k == like.runs.size() && cuts >= 2) {
                indexLike();
                const auto range = startingWith.equal_range(Traits::mix(values[i]));
                for (auto it = range.first; it != range.second && k == like.runs.size(); ++it)
                    if ((it->second < next || it->second >= next + kNearRuns) && fits(it->second, i)) k = it->second;
            }
            if (k < like.runs.size()) {
                out.runs.push_back(like.runs[k]);
                i += like.runs[k]->values.size();
                next = k + 1;
                cuts = 0;
                continue;
            }
            // one run cut as pack() cuts it
            const std::size_t start = i;
            std::uint64_t h = kSeed;
            for (;; ++i) {
                const std::uint32_t m = Traits::mix(values[i]);
                h = (i == start ? kSeed : h) ^ m;
                h *= kPrime;
                if ((m & Traits::runEnd) == 0 || i + 1 - start == kMaxRun || i + 1 == n) break;
            }
            out.runs.push_back(stored(values, start, i + 1 - start, h ^ (i + 1 - start)));
            ++i;
            ++cuts;
        }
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
    static constexpr std::size_t kNearRuns = 4;
    static constexpr std::uint64_t kSeed = 1469598103934665603ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    // Whether a holds the n values of b from its value start.
    template <class Values>
    static bool sameRun(const std::vector<T>& a, const Values& b, std::size_t start, std::size_t n) {
        if (a.size() != n) return false;
        // (values whose sameness is that of their bytes, held in a vector:
        // compared as one block)
        if constexpr (std::is_same_v<Values, std::vector<T>> && requires { requires Traits::sameAsBytes; })
            return n == 0 || std::memcmp(a.data(), b.data() + start, n * sizeof(T)) == 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!Traits::same(a[i], b[start + i])) return false;
        return true;
    }

    // The stored run of the n values of values from start (h: their hash),
    // stored now when there is none.
    template <class Values>
    std::shared_ptr<const Run> stored(const Values& values, std::size_t start, std::size_t n, std::uint64_t h) {
        auto it = runs_.find(h);
        if (it != runs_.end())
            if (auto run = it->second.lock())
                if (sameRun(run->values, values, start, n)) return run;
        auto run = std::make_shared<Run>();
        run->values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) run->values.push_back(values[start + i]);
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
