#pragma once
// A growable array of plain values that keeps its storage between uses and never
// initializes what it hands out: the mesher writes every element it claims.
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace kv {

template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(PodBuffer&&) noexcept = default;
    PodBuffer& operator=(PodBuffer&&) noexcept = default;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_.get(); }
    T* data() { return data_.get(); }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void clear() { size_ = 0; }

    // Makes room for n more elements, keeping the current ones.
    void EnsureFree(std::size_t n) {
        if (n > capacity_ - size_) Regrow(size_ + n);
    }
    // Claims n elements at the end; EnsureFree must have made room for them.
    T* Claim(std::size_t n) {
        T* p = data_.get() + size_;
        size_ += n;
        return p;
    }
    void Append(std::span<const T> items) {
        EnsureFree(items.size());
        if (!items.empty()) std::memcpy(Claim(items.size()), items.data(), items.size_bytes());
    }

    std::span<const T> Span() const { return {data_.get(), size_}; }
    std::span<const T> Span(std::size_t begin, std::size_t end) const {
        return {data_.get() + begin, end - begin};
    }

private:
    void Regrow(std::size_t needed) {
        std::size_t cap = capacity_ ? capacity_ : 256;
        while (cap < needed) cap *= 2;
        std::unique_ptr<T[]> grown(new T[cap]);
        if (size_) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(grown);
        capacity_ = cap;
    }

    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace kv
