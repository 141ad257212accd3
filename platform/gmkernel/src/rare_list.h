// A list that most entity records leave empty, one pointer wide while it
// is. Private to platform/gmkernel/src.
//
// Reads like the std::vector it holds (and converts to one, an empty one
// while it holds none); copies copy the values, as a vector's do.
#pragma once

#include <memory>
#include <vector>

namespace gmk {

template <class T>
class RareList {
public:
    RareList() = default;
    RareList(const RareList& o) : v_(o.v_ && !o.v_->empty() ? std::make_unique<std::vector<T>>(*o.v_) : nullptr) {}
    RareList(RareList&&) noexcept = default;
    RareList& operator=(const RareList& o) {
        if (this != &o) *this = static_cast<const std::vector<T>&>(o);
        return *this;
    }
    RareList& operator=(RareList&&) noexcept = default;
    RareList& operator=(const std::vector<T>& v) {
        if (v.empty()) v_.reset();
        else if (v_) *v_ = v;
        else v_ = std::make_unique<std::vector<T>>(v);
        return *this;
    }

    bool empty() const { return !v_ || v_->empty(); }
    std::size_t size() const { return v_ ? v_->size() : 0; }
    typename std::vector<T>::const_iterator begin() const { return list().begin(); }
    typename std::vector<T>::const_iterator end() const { return list().end(); }
    void push_back(const T& value) { list().push_back(value); }
    void clear() { v_.reset(); }

    operator const std::vector<T>&() const { return list(); }
    operator std::vector<T>&() { return list(); }
    const std::vector<T>& list() const {
        static const std::vector<T> none;
        return v_ ? *v_ : none;
    }
    std::vector<T>& list() {
        if (!v_) v_ = std::make_unique<std::vector<T>>();
        return *v_;
    }

private:
    std::unique_ptr<std::vector<T>> v_;
};

}  // namespace gmk
