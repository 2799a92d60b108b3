// Large arrays of plain values, left unwritten, whose memory the kernel is
// asked to back with huge pages: writing them the first time then faults
// once per 2 MiB rather than once per 4 KiB, which for arrays of tens of
// megabytes written once costs more than the writes themselves.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/framework/freed_page_reserve.h"

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// bytes rounded up to whole huge pages, aligned to one and advised to be
// backed by them; free() gives it back. Throws std::bad_alloc when the
// memory is not there.
inline void* AllocateOnHugePages(size_t bytes) {
  if (bytes > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* memory = std::aligned_alloc(kHugePageBytes, rounded == 0 ? kHugePageBytes : rounded);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, rounded, MADV_HUGEPAGE);  // only a hint: the array is the same without it
  return memory;
}

// Asks that the whole huge pages inside [memory, memory + bytes), memory
// the caller owns and has not yet written, be backed by huge pages when
// first written: for a large buffer of a standard container, whose
// elements are about to be written at once. Only a hint.
inline void AdviseHugePages(void* memory, size_t bytes) {
  if (bytes < 2 * kHugePageBytes) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  const uintptr_t end = (start + bytes) / kHugePageBytes * kHugePageBytes;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

struct FreeingDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using HugePageArray = std::unique_ptr<T[], FreeingDeleter>;

// Throws std::bad_alloc when the memory is not there.
template <typename T>
HugePageArray<T> MakeHugePageArray(size_t count) {
  static_assert(std::is_trivial_v<T>);
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return HugePageArray<T>(static_cast<T*>(AllocateOnHugePages(count * sizeof(T))));
}

// The allocator of a std::vector of plain values (aggregates of numbers)
// that its owner writes in full right after sizing it, possibly on several
// threads: blocks of two huge pages or more are mapped on their own, aligned
// to and advised onto huge pages, smaller ones come from malloc, and
// resize() leaves the new elements unwritten,
// so that the first writes are the owner's own. Elements added with a value
// (push_back, insert) are copied as usual. A mapped block freed while a
// FreedPageReserve keeps on the freeing thread goes to that reserve.
template <typename T>
struct UnwrittenAllocator {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  using value_type = T;
  static constexpr size_t kHugeFrom = 2 * kHugePageBytes;

  UnwrittenAllocator() = default;
  template <typename U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > (SIZE_MAX - 2 * kHugePageBytes) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes >= kHugeFrom) return static_cast<T*>(MapOnHugePages(Rounded(bytes)));
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return static_cast<T*>(memory);
    throw std::bad_alloc();
  }
  void deallocate(T* memory, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugeFrom)
      std::free(memory);
    else
      FreeMappedPages(memory, Rounded(bytes));
  }

  // The memory of a plain type holds its objects as it is allocated.
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const UnwrittenAllocator<U>&) const {
    return true;
  }

 private:
  // To whole small pages: the huge pages cover the block but its tail, which
  // small pages back, so that no block holds up to a huge page it never uses.
  static size_t Rounded(size_t bytes) {
    constexpr size_t kPage = 4096;
    return (bytes + kPage - 1) / kPage * kPage;
  }
  // Mapped apart from the heap, so that freeing it gives it back at once
  // whatever the heap around it holds.
  static void* MapOnHugePages(size_t bytes) {
    void* mapped =
        mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(mapped);
    char* const aligned =
        start + (kHugePageBytes - reinterpret_cast<uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    char* const end = start + bytes + kHugePageBytes;
    if (end > aligned + bytes) munmap(aligned + bytes, static_cast<size_t>(end - (aligned + bytes)));
    madvise(aligned, bytes, MADV_HUGEPAGE);  // only a hint
    return aligned;
  }
};

template <typename T>
using UnwrittenVector = std::vector<T, UnwrittenAllocator<T>>;
