// Pages of large mapped blocks that one stage frees, kept for the blocks
// that a later stage makes. The kernel zeroes every page when it is first
// written, which costs many times the writes themselves: pages given back
// and asked for again at once cost that twice.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// While a Keep is open on a thread, the mapped blocks that the thread frees
// (FreeMappedPages) and the pages it gives back from blocks still in use
// (ReleaseReadPages) go to the reserve; Take hands them out again, and
// what no one took goes back to the system with the reserve. Every piece
// kept is whole huge pages, aligned to one. Safe from several threads at
// once.
class FreedPageReserve {
 public:
  FreedPageReserve() = default;
  ~FreedPageReserve();
  FreedPageReserve(const FreedPageReserve&) = delete;
  FreedPageReserve& operator=(const FreedPageReserve&) = delete;

  // Keeps what this thread frees in reserve (none: as without a Keep)
  // while it lives; the Keep open before is open again after it.
  class Keep {
   public:
    explicit Keep(FreedPageReserve* reserve);
    ~Keep();
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

   private:
    FreedPageReserve* outer_;
  };
  static FreedPageReserve* KeepingOnThisThread();

  // Takes over the mapping [memory, memory + bytes), aligned to a huge page:
  // its whole huge pages are kept, the rest is unmapped.
  void Add(void* memory, size_t bytes);
  // Moves the whole huge pages [memory, memory + bytes), aligned to a huge
  // page, out of the mapping that holds them into the reserve, leaving the
  // range reading zeros; false, with nothing moved, when they cannot be.
  bool Move(void* memory, size_t bytes);

  // Kept pages of at least least bytes and at most most (whole huge pages,
  // least ≤ most), which the caller unmaps in the end; null, with bytes 0,
  // when no kept piece holds least.
  struct Taken {
    void* memory;
    size_t bytes;
  };
  Taken Take(size_t least, size_t most);
  // Gives every kept page back to the system.
  void Release();

 private:
  struct Piece {
    std::byte* memory;
    size_t bytes;
  };
  std::mutex guard_;
  std::vector<Piece> pieces_;
};

// Frees the mapping [memory, memory + bytes), aligned to a huge page: into
// the reserve kept on this thread, or back to the system.
void FreeMappedPages(void* memory, size_t bytes);

// Gives back the whole huge pages [memory, memory + bytes), aligned to a
// huge page, of a mapping whose owner reads them no more and keeps the
// rest: to the reserve kept on this thread, or else to the system. Either
// way the range reads zeros afterwards.
void ReleaseReadPages(void* memory, size_t bytes);
