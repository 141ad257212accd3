// A sequence of values whose versions share what did not change. Private
// to platform/gmkernel/src.
//
// The values lie in chunks that never change once made, at most kChunk
// values each; a sequence is a list of slices of those chunks. A new
// version is built from an old one (Builder) by taking runs of its values,
// which share the old chunks, and adding new values, which go into fresh
// chunks. Two neighbouring slices always hold more than kChunk values
// together (a slice too small for that is copied into its neighbour), so a
// sequence of n values has at most 2n / kChunk + 1 slices, a version built
// from another costs its slices plus kChunk copies at most for each place
// where it leaves the old runs, and the chunks a sequence holds alive carry
// at most about twice its own values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace gmk {

template <class T>
class PSeq {
    using Chunk = std::vector<T>;
    struct Slice {
        std::shared_ptr<const Chunk> chunk;
        size_t begin = 0;
        size_t count = 0;
    };

public:
    static constexpr size_t kChunk = 64;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t slices() const { return slices_.size(); }

    // The value at place i (i < size()), found among the slices by halving.
    const T& operator[](size_t i) const {
        const size_t s = sliceOf(i);
        const Slice& sl = slices_[s];
        return (*sl.chunk)[sl.begin + (i - startOf(s))];
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const T& operator*() const {
            const Slice& sl = seq_->slices_[slice_];
            return (*sl.chunk)[sl.begin + pos_];
        }
        const T* operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++pos_ == seq_->slices_[slice_].count) {
                ++slice_;
                pos_ = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator& o) const { return slice_ == o.slice_ && pos_ == o.pos_; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        friend class PSeq;
        const_iterator(const PSeq* seq, size_t slice) : seq_(seq), slice_(slice) {}
        const PSeq* seq_;
        size_t slice_;
        size_t pos_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, slices_.size()); }

    // Reads places mostly in rising order at a constant cost each: it keeps
    // the slice it read last and steps on to the next one.
    class Cursor {
    public:
        explicit Cursor(const PSeq& seq) : seq_(seq) {}
        const T& operator[](size_t i) {
            const size_t n = seq_.slices_.size();
            if (slice_ >= n || i < start_ || i >= seq_.ends_[slice_]) {
                if (slice_ < n && slice_ + 1 < n && i >= seq_.ends_[slice_] && i < seq_.ends_[slice_ + 1])
                    ++slice_;
                else
                    slice_ = seq_.sliceOf(i);
                start_ = seq_.startOf(slice_);
            }
            const Slice& sl = seq_.slices_[slice_];
            return (*sl.chunk)[sl.begin + (i - start_)];
        }

    private:
        const PSeq& seq_;
        size_t slice_ = (size_t)-1;
        size_t start_ = 0;
    };

    // Builds a sequence value by value: new values (push) and values of
    // another sequence taken as they are (take), whose runs of neighbouring
    // places share that sequence's chunks.
    class Builder {
    public:
        size_t size() const { return size_ + runCount_; }

        void push(const T& v) {
            flushRun();
            if (!roomForLast(1)) {
                seal();
                open_ = std::make_shared<Chunk>();
                open_->reserve(kChunk);
            }
            open_->push_back(v);
            ++size_;
        }

        // The value at place i of from (which must outlive the call of
        // finish()).
        void take(const PSeq& from, size_t i) {
            if (runFrom_ == &from && i == runBegin_ + runCount_) {
                ++runCount_;
                return;
            }
            flushRun();
            runFrom_ = &from;
            runBegin_ = i;
            runCount_ = 1;
        }

        // The values at places [first, first + count) of from, as take()
        // of each (a run shares from's chunks at the cost of its slices).
        void takeRun(const PSeq& from, size_t first, size_t count) {
            if (count == 0) return;
            if (runFrom_ == &from && first == runBegin_ + runCount_) {
                runCount_ += count;
                return;
            }
            flushRun();
            runFrom_ = &from;
            runBegin_ = first;
            runCount_ = count;
        }

        PSeq finish() {
            flushRun();
            seal();
            PSeq out;
            out.slices_ = std::move(sealed_);
            out.ends_.reserve(out.slices_.size());
            size_t n = 0;
            for (const Slice& sl : out.slices_) out.ends_.push_back(n += sl.count);
            out.size_ = n;
            sealed_.clear();
            size_ = 0;
            return out;
        }

    private:
        // Whether the last slice can take c more values into a chunk of its
        // own (made by copying it when it is a shared one); false when there
        // is no last slice or the two would hold more than kChunk.
        bool roomForLast(size_t c) {
            if (open_ && !open_->empty()) return open_->size() + c <= kChunk;
            if (sealed_.empty() || sealed_.back().count + c > kChunk) return false;
            const Slice last = sealed_.back();
            sealed_.pop_back();
            open_ = std::make_shared<Chunk>();
            open_->reserve(kChunk);
            open_->insert(open_->end(), last.chunk->begin() + (long)last.begin,
                          last.chunk->begin() + (long)(last.begin + last.count));
            return true;
        }
        void seal() {
            if (open_ && !open_->empty()) {
                const size_t n = open_->size();
                sealed_.push_back({std::move(open_), 0, n});
            }
            open_.reset();
        }
        void add(const Slice& s) {
            if (roomForLast(s.count)) {
                open_->insert(open_->end(), s.chunk->begin() + (long)s.begin,
                              s.chunk->begin() + (long)(s.begin + s.count));
            } else {
                seal();
                sealed_.push_back(s);
            }
            size_ += s.count;
        }
        void flushRun() {
            if (!runFrom_ || runCount_ == 0) return;
            const PSeq& from = *runFrom_;
            size_t i = runBegin_;
            const size_t end = runBegin_ + runCount_;
            for (size_t s = from.sliceOf(i); i < end; ++s) {
                const Slice& sl = from.slices_[s];
                const size_t at = i - from.startOf(s);
                const size_t c = std::min(sl.count - at, end - i);
                add({sl.chunk, sl.begin + at, c});
                i += c;
            }
            runFrom_ = nullptr;
            runCount_ = 0;
        }

        std::vector<Slice> sealed_;
        std::shared_ptr<Chunk> open_;  // the last slice while it still grows
        size_t size_ = 0;              // values in sealed_ and open_
        const PSeq* runFrom_ = nullptr;
        size_t runBegin_ = 0, runCount_ = 0;
    };

private:
    size_t sliceOf(size_t i) const {
        return (size_t)(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    }
    size_t startOf(size_t s) const { return s ? ends_[s - 1] : 0; }

    std::vector<Slice> slices_;
    std::vector<size_t> ends_;  // the number of values up to the end of each slice
    size_t size_ = 0;
};

}  // namespace gmk
