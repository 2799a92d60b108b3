/*
 * Keeps freed mappings in a mutex-guarded list of pieces and cuts later requests from them.
 * FreeMappedPages and ReleaseReadPages look up the calling thread's reserve, set by Keep, and go
 * to munmap or madvise when there is none. Move lifts pages out of a mapping still in use and ends
 * in Add, which lists them for Take.
 */
#include "platform/framework/freed_page_reserve.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "platform/framework/huge_page_array.h"

namespace {

thread_local FreedPageReserve* keeping = nullptr;

}  // namespace

FreedPageReserve::~FreedPageReserve() { Release(); }

void FreedPageReserve::Release() {
  std::lock_guard<std::mutex> lock(guard_);
  for (const Piece& piece : pieces_) munmap(piece.memory, piece.bytes);
  pieces_.clear();
}

FreedPageReserve::Keep::Keep(FreedPageReserve* reserve) : outer_(keeping) { keeping = reserve; }

FreedPageReserve::Keep::~Keep() { keeping = outer_; }

FreedPageReserve* FreedPageReserve::KeepingOnThisThread() { return keeping; }

void FreedPageReserve::Add(void* memory, size_t bytes) {
  const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
  std::byte* const start = static_cast<std::byte*>(memory);
  // Of 5 MiB, 4 MiB are kept and the last 1 MiB is unmapped.
  if (whole < bytes) munmap(start + whole, bytes - whole);
  if (whole == 0) return;
  std::lock_guard<std::mutex> lock(guard_);
  try {
    pieces_.push_back({start, whole});
  } catch (...) {
    // A piece that cannot be listed is unmapped, so a failed push_back neither leaks it nor
    // throws.
    munmap(start, whole);
  }
}

bool FreedPageReserve::Move(void* memory, size_t bytes) {
  if (bytes == 0 || bytes % kHugePageBytes != 0) return false;
  // A place aligned as the pages are, so that they move whole.
  void* const room =
      mmap(nullptr, bytes + kHugePageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  std::byte* const start = static_cast<std::byte*>(room);
  // If start lies 0.5 MiB past a boundary, lead is 1.5 MiB: that much goes in front and 0.5 MiB
  // behind, leaving exactly bytes. The outer modulo makes lead 0 when start is already aligned.
  const size_t lead = (kHugePageBytes - reinterpret_cast<uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (lead > 0) munmap(start, lead);
  munmap(start + lead + bytes, kHugePageBytes - lead);
  // The range stays mapped, without pages, so that nothing else is mapped
  // into it before its owner unmaps the whole.
  void* const moved =
      mremap(memory, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, start + lead);
  if (moved == MAP_FAILED) {
    munmap(start + lead, bytes);
    return false;
  }
  Add(moved, bytes);
  return true;
}

FreedPageReserve::Taken FreedPageReserve::Take(size_t least, size_t most) {
  std::lock_guard<std::mutex> lock(guard_);
  for (size_t i = pieces_.size(); i-- > 0;) {
    Piece& piece = pieces_[i];
    if (piece.bytes < least) continue;
    const size_t bytes = std::min(piece.bytes, most);
    // Cut from the end, so that only the piece's size changes: 6 MiB with most at 4 MiB hands out
    // the last 4 and keeps the first 2.
    std::byte* const memory = piece.memory + piece.bytes - bytes;
    piece.bytes -= bytes;
    if (piece.bytes == 0) pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
    return {memory, bytes};
  }
  return {nullptr, 0};
}

void FreeMappedPages(void* memory, size_t bytes) {
  if (FreedPageReserve* reserve = keeping)
    reserve->Add(memory, bytes);
  else
    munmap(memory, bytes);
}

void ReleaseReadPages(void* memory, size_t bytes) {
  if (!keeping || !keeping->Move(memory, bytes)) madvise(memory, bytes, MADV_DONTNEED);
}
