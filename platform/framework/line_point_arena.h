// Memory for the points of contour lines, the engine's and the display
// component's. Outside an arena a line's points
// come from the heap. While a thread holds an arena open, they are cut one
// after another from large blocks of that arena, mapped on huge pages:
// threads that make millions of lines at once then neither grow their heaps
// a page at a time (each step of which locks the whole address space) nor
// fault once per small page. An arena given a reserve of freed pages
// (FreedPageReserve) makes its blocks from those while there are any, so
// that their pages are not faulted in afresh. A block does not reuse what is
// freed in it; it goes back once its arena is gone and the last points cut
// from it are freed. An arena therefore suits lines made at their final
// size, not lines that grow point by point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/framework/freed_page_reserve.h"

class LinePointArena {
 public:
  // With a reserve, which must outlive it, the arena's blocks come from the
  // reserve's pages while it has them.
  explicit LinePointArena(FreedPageReserve* reserve = nullptr);
  ~LinePointArena();
  LinePointArena(const LinePointArena&) = delete;
  LinePointArena& operator=(const LinePointArena&) = delete;

  // While it lives, what this thread allocates for line points comes from
  // the arena, which must outlive it, and with the arena's reserve, what
  // the thread frees and gives back of mapped blocks is kept in it.
  class Open {
   public:
    explicit Open(LinePointArena& arena);
    ~Open();
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

   private:
    struct Cursor {
      LinePointArena* arena;
      uint64_t blockArena;
      void* block;
    };
    // What this thread had open before, given back at the end.
    Cursor outer_;
    FreedPageReserve::Keep keep_;
  };

  // bytes of memory aligned for any line point, from the arena open on this
  // thread or else from the heap; throws std::bad_alloc when there is none.
  static void* Allocate(size_t bytes);
  // Memory from Allocate, wherever it came from.
  static void Free(void* memory) noexcept;

  // Gives the pages of the blocks beyond what was cut from them back to the
  // system: the last block of each thread that cut from the arena ends in a
  // huge page partly used. Only while no thread cuts from the arena; later
  // cuts get fresh pages.
  void ReleaseUnused();

 private:
  struct Block;
  Block* NewBlock();

  const uint64_t id_;
  FreedPageReserve* const reserve_;
  std::mutex guard_;
  std::vector<Block*> blocks_;
};

// The allocator of a line's points (see LinePointArena).
template <class T>
struct LinePointAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;

  LinePointAllocator() = default;
  template <class U>
  LinePointAllocator(const LinePointAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(LinePointArena::Allocate(n * sizeof(T)));
  }
  void deallocate(T* memory, size_t) noexcept { LinePointArena::Free(memory); }

  template <class U>
  bool operator==(const LinePointAllocator<U>&) const {
    return true;
  }
};
