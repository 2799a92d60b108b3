#include "writers/shape_record.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr size_t kPageBytes = 4096;
// Records this large are few (tens on a busy grid of a million nodes), and a
// trim takes well under a millisecond.
constexpr int kTrimBeforeVertices = 65536;

}  // namespace

ZeroPages::~ZeroPages() {
  if (pages_ != nullptr) munmap(pages_, bytes_);
}

const double* ZeroPages::Doubles(size_t count) {
  if (count > (SIZE_MAX - kPageBytes) / sizeof(double)) throw std::bad_alloc();
  const size_t needed = std::max<size_t>(count * sizeof(double), 1);
  if (needed > bytes_) {
    const size_t bytes = (std::max(needed, 2 * bytes_) + kPageBytes - 1) / kPageBytes * kPageBytes;
    void* pages = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    if (pages_ != nullptr) munmap(pages_, bytes_);
    pages_ = pages;
    bytes_ = bytes;
  }
  return static_cast<const double*>(pages_);
}

void CShapeRecord::Reserve(size_t count) {
  const size_t needed = xs_.size() + count + 1;
  if (needed <= xs_.capacity()) return;
  // Growing by at least half keeps many small reservations, one per hole,
  // from copying the record again for each.
  const size_t room = std::max(needed, xs_.capacity() + xs_.capacity() / 2);
  xs_.reserve(room);
  ys_.reserve(room);
}

void CShapeRecord::AddOuterVertex(double x, double y) {
  InsertVertex(outerEnd_, x, y);
  for (int& start : holeStarts_) ++start;
  ++outerEnd_;
}

void CShapeRecord::AddHoleVertex(double x, double y) {
  if (!holeOpen_) {
    holeStarts_.push_back(static_cast<int>(xs_.size()));
    holeOpen_ = true;
  }
  xs_.push_back(x);
  ys_.push_back(y);
}

void CShapeRecord::CloseHole() {
  // The hole ends the arrays now, so that closing it only appends.
  FinishOpenHole();
}

void CShapeRecord::ClearHoles() {
  xs_.resize(outerEnd_);
  ys_.resize(outerEnd_);
  holeStarts_.clear();
  holeOpen_ = false;
}

// At the end of the arrays, as vertices mostly come, this appends; before
// holes (an outer vertex after them, or the outer ring's closing vertex) it
// moves them up by one.
void CShapeRecord::InsertVertex(size_t at, double x, double y) {
  if (at == xs_.size()) {
    xs_.push_back(x);
    ys_.push_back(y);
  } else {
    xs_.insert(xs_.begin() + static_cast<ptrdiff_t>(at), x);
    ys_.insert(ys_.begin() + static_cast<ptrdiff_t>(at), y);
  }
}

// Readers want closed rings: the first vertex is appended, unless the last
// one equals it, when the first becomes the last exactly. Then the ring is
// turned as shapefile readers tell outer rings from holes. Returns where
// the closed ring ends.
size_t CShapeRecord::FinishRing(size_t start, size_t end, RingTurn turn) {
  if (start == end) return end;
  const size_t last = end - 1;
  if (xs_[start] == xs_[last] && ys_[start] == ys_[last]) {
    xs_[last] = xs_[start];
    ys_[last] = ys_[start];
  } else {
    InsertVertex(end, xs_[start], ys_[start]);
    ++end;
  }
  if (MustReverse(RingSignedArea(xs_.data() + start, ys_.data() + start, end - start), turn)) {
    std::reverse(xs_.begin() + static_cast<ptrdiff_t>(start), xs_.begin() + static_cast<ptrdiff_t>(end));
    std::reverse(ys_.begin() + static_cast<ptrdiff_t>(start), ys_.begin() + static_cast<ptrdiff_t>(end));
  }
  return end;
}

void CShapeRecord::FinishOpenHole() {
  if (!holeOpen_) return;
  holeOpen_ = false;
  if (shapeType_ == SHPT_POLYGON)
    FinishRing(static_cast<size_t>(holeStarts_.back()), xs_.size(), RingTurn::kCounterClockwise);
}

SHPObject CShapeRecord::Shape() {
  size_t vertices = 0;
  partStarts_.clear();
  if (shapeType_ == SHPT_POLYGON) {
    if (!finished_) {
      FinishOpenHole();
      const size_t closedEnd = FinishRing(0, outerEnd_, RingTurn::kClockwise);
      if (closedEnd > outerEnd_)
        for (int& start : holeStarts_) ++start;
      outerEnd_ = closedEnd;
      finished_ = true;
    }
    if (outerEnd_ > 0) {
      vertices = xs_.size();
      partStarts_.push_back(0);
      partStarts_.insert(partStarts_.end(), holeStarts_.begin(), holeStarts_.end());
    }
  } else if (outerEnd_ >= 2) {
    vertices = outerEnd_;
    partStarts_.push_back(0);
  }
  partTypes_.assign(partStarts_.size(), SHPP_INNERRING);
  if (!partTypes_.empty()) partTypes_.front() = SHPP_RING;

  SHPObject shape{};
  shape.nSHPType = vertices == 0 ? SHPT_NULL : shapeType_;
  shape.nShapeId = -1;
  if (vertices > 0) {
    const double* zeros = zeros_.Doubles(vertices);
    shape.nParts = static_cast<int>(partStarts_.size());
    shape.panPartStart = partStarts_.data();
    shape.panPartType = partTypes_.data();
    shape.nVertices = static_cast<int>(vertices);
    shape.padfX = xs_.data();
    shape.padfY = ys_.data();
    // shapelib only reads them for a 2-D shape.
    shape.padfZ = const_cast<double*>(zeros);
    shape.padfM = const_cast<double*>(zeros);
    SHPComputeExtents(&shape);
  }
  return shape;
}

int CShapeRecord::WriteTo(SHPInfo* shp) {
  SHPObject shape = Shape();
  // The heap keeps what earlier records freed at its top instead of giving
  // it back (glibc raises its trim threshold after large frees), and the
  // buffer shapelib takes for a large record would come on top of it.
  if (shape.nVertices >= kTrimBeforeVertices) {
    malloc_trim(0);
    wroteLargeRecords_ = true;
  }
  const int written = SHPWriteObject(shp, -1, &shape);
  Clear();
  return written;
}

void CShapeRecord::Clear() {
  xs_.clear();
  ys_.clear();
  outerEnd_ = 0;
  holeStarts_.clear();
  holeOpen_ = false;
  finished_ = false;
}
