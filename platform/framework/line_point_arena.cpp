#include "platform/framework/line_point_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/framework/huge_page_array.h"

namespace {

// Each allocation starts with one slot that names its block (none for the
// heap); the points follow it, aligned as the slot is.
constexpr size_t kSlot = 16;
// Four huge pages a block; a larger allocation comes from the heap, so that
// a block holds at least four and wastes at most a quarter at its end.
constexpr size_t kBlockBytes = 4 * kHugePageBytes;
constexpr size_t kLargestInBlock = kBlockBytes / 4;

std::atomic<uint64_t> nextArenaId{1};

}  // namespace

struct LinePointArena::Block {
  std::byte* memory;
  size_t bytes;
  size_t used = 0;
  // Allocations not yet freed, and one more until the arena ends.
  std::atomic<size_t> holders{1};

  void Release() noexcept {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    FreeMappedPages(memory, bytes);
    delete this;
  }
};

namespace {

// The arena open on this thread, and the block it cuts from: a thread keeps
// its block from one Open to the next of the same arena, known by its id
// (an address may be reused by a later arena, an id never is).
struct ThreadState {
  LinePointArena* arena = nullptr;
  uint64_t blockArena = 0;
  void* block = nullptr;
};
thread_local ThreadState thread;

}  // namespace

LinePointArena::LinePointArena(FreedPageReserve* reserve)
    : id_(nextArenaId.fetch_add(1, std::memory_order_relaxed)), reserve_(reserve) {}

LinePointArena::~LinePointArena() {
  for (Block* block : blocks_) block->Release();
}

LinePointArena::Open::Open(LinePointArena& arena)
    : outer_{thread.arena, thread.blockArena, thread.block},
      keep_(arena.reserve_ ? arena.reserve_ : FreedPageReserve::KeepingOnThisThread()) {
  thread.arena = &arena;
  if (thread.blockArena != arena.id_) thread.blockArena = arena.id_, thread.block = nullptr;
}

// An outer arena cuts on from its own block, not from the inner one's,
// which may go with the inner arena; with none, the thread keeps its block
// for the next opening of the same arena.
LinePointArena::Open::~Open() {
  thread.arena = outer_.arena;
  if (outer_.arena) thread.blockArena = outer_.blockArena, thread.block = outer_.block;
}

void LinePointArena::ReleaseUnused() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::lock_guard<std::mutex> lock(guard_);
  for (Block* block : blocks_) {
    const size_t used = (block->used + page - 1) / page * page;
    if (used < block->bytes) madvise(block->memory + used, block->bytes - used, MADV_DONTNEED);
  }
}

LinePointArena::Block* LinePointArena::NewBlock() {
  // Kept pages serve as a block of one huge page or more, which holds the
  // largest allocation.
  const FreedPageReserve::Taken kept =
      reserve_ ? reserve_->Take(kHugePageBytes, kBlockBytes) : FreedPageReserve::Taken{nullptr, 0};
  const size_t bytes = kept.memory ? kept.bytes : kBlockBytes;
  std::byte* memory =
      kept.memory ? static_cast<std::byte*>(kept.memory) : UnwrittenAllocator<std::byte>().allocate(bytes);
  Block* block = nullptr;
  try {
    block = new Block{memory, bytes};
    std::lock_guard<std::mutex> lock(guard_);
    blocks_.push_back(block);
  } catch (...) {
    delete block;
    FreeMappedPages(memory, bytes);
    throw;
  }
  return block;
}

void* LinePointArena::Allocate(size_t bytes) {
  const size_t size = kSlot + (bytes + kSlot - 1) / kSlot * kSlot;
  Block* block = nullptr;
  std::byte* start = nullptr;
  if (thread.arena && size <= kLargestInBlock) {
    block = static_cast<Block*>(thread.block);
    if (!block || block->used + size > block->bytes) thread.block = block = thread.arena->NewBlock();
    start = block->memory + block->used;
    block->used += size;
    block->holders.fetch_add(1, std::memory_order_relaxed);
  } else {
    start = static_cast<std::byte*>(std::aligned_alloc(kSlot, size));
    if (!start) throw std::bad_alloc();
  }
  *reinterpret_cast<Block**>(start) = block;
  return start + kSlot;
}

void LinePointArena::Free(void* memory) noexcept {
  if (!memory) return;
  std::byte* const start = static_cast<std::byte*>(memory) - kSlot;
  if (Block* block = *reinterpret_cast<Block**>(start))
    block->Release();
  else
    std::free(start);
}
