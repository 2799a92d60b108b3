#include "contour/cut_line_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// Blocks from this size on are aligned to, and asked to be backed by, huge
// pages: a block of millions of points is then first touched in a few
// hundred faults instead of a fault per 4 KiB.
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

size_t CutLineBlock::CutSize(size_t crossings, bool closed) {
  return crossings < 3 ? 0 : (closed ? 0 : 1) + 2 * (crossings - 2) + 1;
}

CutLineBlock::CutLineBlock(const std::vector<TracedLine>& traced)
    : first_(traced.size() + 1, 0), level_(traced.size(), 0.0), closed_(traced.size(), 0) {
  for (size_t i = 0; i < traced.size(); ++i) {
    const TracedLine& line = traced[i];
    const size_t size = CutSize(line.crossings.size(), line.closed != 0);
    first_[i + 1] = first_[i] + size + (size > 0 && line.closed ? 1 : 0);
    if (!line.crossings.empty()) level_[i] = line.crossings.front()->level;
    closed_[i] = line.closed;
  }
  // LinePoint is an aggregate of plain values, so the raw block holds its
  // points as soon as they are written; nothing is written before the cut.
  const size_t bytes = first_.back() * sizeof(LinePoint);
  void* block = nullptr;
  if (bytes >= 2 * kHugePage) {
    block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
    releasable_ = block != nullptr;
  } else {
    block = std::malloc(bytes > 0 ? bytes : 1);
  }
  if (!block) throw std::bad_alloc();
  points_.reset(static_cast<LinePoint*>(block));
}

void CutLineBlock::Done(size_t first, size_t end) {
  if (!releasable_ || first >= end) return;
  std::lock_guard<std::mutex> lock(guard_);
  doneAhead_.emplace(first, end);
  while (!doneAhead_.empty() && doneAhead_.begin()->first == doneBefore_) {
    doneBefore_ = doneAhead_.begin()->second;
    doneAhead_.erase(doneAhead_.begin());
  }
  const size_t readBytes = first_[doneBefore_] * sizeof(LinePoint) / kHugePage * kHugePage;
  if (readBytes <= releasedBytes_) return;
  madvise(reinterpret_cast<char*>(points_.get()) + releasedBytes_, readBytes - releasedBytes_, MADV_DONTNEED);
  releasedBytes_ = readBytes;
}

void CutLineBlock::Release::operator()(LinePoint* p) const { std::free(p); }
