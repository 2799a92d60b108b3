#include "contour/cut_line_block.h"

#include <atomic>

#include "platform/framework/parallel_for.h"

size_t CutLineBlock::CutSize(size_t crossings, bool closed) {
  // The early 0 also keeps the unsigned crossings - 2 from wrapping. Five crossings give 1 + 6 + 1
  // = 8 points open and 7 closed.
  return crossings < 3 ? 0 : (closed ? 0 : 1) + 2 * (crossings - 2) + 1;
}

namespace {

// Traced lines per chunk of the threaded sizing.
constexpr size_t kLinesPerChunk = 4096;

}  // namespace

CutLineBlock::CutLineBlock(const std::vector<TracedLine>& traced) {
  first_.resize(traced.size() + 1);
  level_.resize(traced.size());
  closed_.resize(traced.size());
  first_[0] = 0;
  std::atomic<size_t> made{0};
  // Each line's room into first_[i + 1] on threads, then summed in order
  // into where each line begins.
  zfw::ParallelFor(traced.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    size_t madeHere = 0;
    for (size_t i = begin; i < end; ++i) {
      const TracedLine& line = traced[i];
      const size_t size = CutSize(line.crossings.size(), line.closed != 0);
      first_[i + 1] = size + (size > 0 && line.closed ? 1 : 0);
      if (size > 0) ++madeHere;
      closed_[i] = line.closed;
    }
    made.fetch_add(madeHere, std::memory_order_relaxed);
  });
  madeLines_ = made.load();
  // Rooms of 8, 0 and 4 become offsets 0, 8, 8, 12.
  for (size_t i = 0; i < traced.size(); ++i) first_[i + 1] += first_[i];
  points_.resize(first_.back());
  releasable_ = points_.size() * sizeof(LinePoint) >= UnwrittenAllocator<LinePoint>::kHugeFrom;
}

void CutLineBlock::Done(size_t first, size_t end) {
  if (!releasable_ || first >= end) return;
  std::lock_guard<std::mutex> lock(guard_);
  doneAhead_.emplace(first, end);
  // Done(64, 128) waits in the map until Done(0, 64) arrives; then doneBefore_ goes straight to
  // 128.
  while (!doneAhead_.empty() && doneAhead_.begin()->first == doneBefore_) {
    doneBefore_ = doneAhead_.begin()->second;
    doneAhead_.erase(doneAhead_.begin());
  }
  const size_t readBytes = first_[doneBefore_] * sizeof(LinePoint) / kHugePageBytes * kHugePageBytes;
  if (readBytes <= releasedBytes_) return;
  ReleaseReadPages(reinterpret_cast<char*>(points_.data()) + releasedBytes_, readBytes - releasedBytes_);
  releasedBytes_ = readBytes;
}
