// A large array of plain values, left unwritten, whose memory the kernel is
// asked to back with huge pages: writing it the first time then faults once
// per 2 MiB rather than once per 4 KiB, which for arrays of tens of
// megabytes written once costs more than the writes themselves.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

struct FreeingDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using HugePageArray = std::unique_ptr<T[], FreeingDeleter>;

// Throws std::bad_alloc when the memory is not there.
template <typename T>
HugePageArray<T> MakeHugePageArray(size_t count) {
  static_assert(std::is_trivial_v<T>);
  constexpr size_t kHugePage = size_t{2} << 20;
  if (count > (SIZE_MAX - kHugePage) / sizeof(T)) throw std::bad_alloc();
  const size_t bytes = (count * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, bytes == 0 ? kHugePage : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, bytes, MADV_HUGEPAGE);  // only a hint: the array is the same without it
  return HugePageArray<T>(static_cast<T*>(memory));
}
