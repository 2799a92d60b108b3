// A list of indices (of lines, faces or components) read like a vector,
// that holds up to two of them in place. On a busy grid nearly every
// component has one line and one face, and most faces hold few
// components: a vector each would be a million allocations at 2000².
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace display {

class IndexList {
 public:
  IndexList() = default;
  explicit IndexList(std::span<const int32_t> from) { Append(from); }
  IndexList(const IndexList& other) { Append(other); }
  IndexList(IndexList&& other) noexcept { TakeFrom(other); }
  IndexList& operator=(const IndexList& other) {
    if (this != &other) {
      clear();
      Append(other);
    }
    return *this;
  }
  IndexList& operator=(IndexList&& other) noexcept {
    if (this != &other) {
      Free();
      TakeFrom(other);
    }
    return *this;
  }
  IndexList& operator=(std::span<const int32_t> from) {
    clear();
    Append(from);
    return *this;
  }
  ~IndexList() { Free(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int32_t* data() { return OnHeap() ? heap_ : held_; }
  const int32_t* data() const { return OnHeap() ? heap_ : held_; }
  int32_t* begin() { return data(); }
  int32_t* end() { return data() + size_; }
  const int32_t* begin() const { return data(); }
  const int32_t* end() const { return data() + size_; }
  int32_t& operator[](size_t i) { return data()[i]; }
  int32_t operator[](size_t i) const { return data()[i]; }
  int32_t front() const { return data()[0]; }
  int32_t back() const { return data()[size_ - 1]; }
  operator std::span<const int32_t>() const { return {data(), size_}; }

  void reserve(size_t n) {
    if (n > Capacity()) Grow(n);
  }
  void push_back(int32_t value) {
    if (size_ == Capacity()) Grow(2 * static_cast<size_t>(Capacity()));
    data()[size_++] = value;
  }
  void clear() { size_ = 0; }
  void swap(IndexList& other) noexcept { std::swap(*this, other); }

 private:
  static constexpr uint32_t kHeld = 2;

  bool OnHeap() const { return capacity_ > kHeld; }
  uint32_t Capacity() const { return OnHeap() ? capacity_ : kHeld; }
  void Append(std::span<const int32_t> from) {
    reserve(size_ + from.size());
    if (!from.empty()) std::memcpy(data() + size_, from.data(), from.size() * sizeof(int32_t));
    size_ += static_cast<uint32_t>(from.size());
  }
  void Grow(size_t n) {
    int32_t* grown = std::allocator<int32_t>().allocate(n);
    if (size_ > 0) std::memcpy(grown, data(), size_ * sizeof(int32_t));
    Free();
    heap_ = grown;
    capacity_ = static_cast<uint32_t>(n);
  }
  void Free() {
    if (OnHeap()) std::allocator<int32_t>().deallocate(heap_, capacity_);
    capacity_ = 0;
  }
  // Leaves other empty and holding nothing.
  void TakeFrom(IndexList& other) {
    if (other.OnHeap())
      heap_ = other.heap_;
    else
      std::copy_n(other.held_, other.size_, held_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
  }

  union {
    int32_t* heap_;
    int32_t held_[kHeld] = {};
  };
  uint32_t size_ = 0, capacity_ = 0;  // capacity_ 0 while the indices are held in place
};

}  // namespace display
