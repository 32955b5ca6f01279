#pragma once
// A growable array of plain values that keeps its storage between uses and never
// initializes what it hands out: the mesher writes every element it claims.
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace kv {

template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(PodBuffer&& o) noexcept
        : data_(std::move(o.data_)), end_(std::exchange(o.end_, nullptr)), capacity_(std::exchange(o.capacity_, 0)) {}
    PodBuffer& operator=(PodBuffer&& o) noexcept {
        data_ = std::move(o.data_);
        end_ = std::exchange(o.end_, nullptr);
        capacity_ = std::exchange(o.capacity_, 0);
        return *this;
    }

    std::size_t size() const { return static_cast<std::size_t>(end_ - data_.get()); }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return end_ == data_.get(); }
    const T* data() const { return data_.get(); }
    T* data() { return data_.get(); }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void clear() { end_ = data_.get(); }

    // Makes room for n more elements, keeping the current ones.
    void EnsureFree(std::size_t n) {
        if (n > capacity_ - size()) Regrow(size() + n);
    }
    // Claims n elements at the end; EnsureFree must have made room for them.
    T* Claim(std::size_t n) {
        T* p = end_;
        end_ += n;
        return p;
    }
    // For writers that keep the end in a local while they fill the room EnsureFree made:
    // Cursor() is where the next element goes, Commit(end) keeps everything up to end.
    T* Cursor() { return end_; }
    void Commit(T* end) { end_ = end; }
    void Append(std::span<const T> items) {
        EnsureFree(items.size());
        if (!items.empty()) std::memcpy(Claim(items.size()), items.data(), items.size_bytes());
    }

    std::span<const T> Span() const { return {data_.get(), size()}; }
    std::span<const T> Span(std::size_t begin, std::size_t end) const {
        return {data_.get() + begin, end - begin};
    }

private:
    void Regrow(std::size_t needed) {
        const std::size_t count = size();
        std::size_t cap = capacity_ ? capacity_ : 256;
        while (cap < needed) cap *= 2;
        std::unique_ptr<T[]> grown(new T[cap]);
        if (count) std::memcpy(grown.get(), data_.get(), count * sizeof(T));
        data_ = std::move(grown);
        end_ = data_.get() + count;
        capacity_ = cap;
    }

    // The end pointer, not a count: claiming is then one add.
    std::unique_ptr<T[]> data_;
    T* end_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace kv
