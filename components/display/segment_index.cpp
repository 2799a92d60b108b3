#include "components/display/segment_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "components/display/crowded_windows.h"
#include "components/display/parallel_for.h"

namespace display {

namespace {

double Cross(XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double PointSegmentDistance2(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

// The squared distance between segments a–b and c–d (0 when they cross).
double SegmentDistance2(XY a, XY b, XY c, XY d) {
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return 0;
  return std::min({PointSegmentDistance2(a, c, d), PointSegmentDistance2(b, c, d),
                   PointSegmentDistance2(c, a, b), PointSegmentDistance2(d, a, b)});
}

}  // namespace

SegmentIndex::SegmentIndex(const std::vector<PreparedLine>& lines, const GridRectangle& r, double pad)
    : lines_(lines) {
  size_t segments = 0;
  for (const PreparedLine& line : lines) segments += line.points.size() - 1;
  start_.assign(2, 0);
  if (segments == 0) return;
  // About two segments per cell, and no more cells than segments.
  const double width = std::max(r.x1 - r.x0, 1e-300), height = std::max(r.y1 - r.y0, 1e-300);
  cell_ = std::sqrt(width * height * 2 / static_cast<double>(segments));
  cell_ = std::max({cell_, width / 8192, height / 8192});
  origin_ = {r.x0, r.y0};
  nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
  ny_ = std::max(1, static_cast<int>(height / cell_) + 1);

  // Counting sort of the segments into their cells, on several threads;
  // each cell is sorted afterwards, so the order does not depend on them.
  std::vector<uint32_t> count(static_cast<size_t>(nx_) * ny_ + 1, 0);
  auto forCellsOfLines = [&](size_t begin, size_t end, auto&& f) {
    for (size_t l = begin; l < end; ++l) {
      const std::vector<XY>& p = lines[l].points;
      for (int32_t i = 0; i + 1 < static_cast<int32_t>(p.size()); ++i) {
        const int cx0 = CellX(std::min(p[i].x, p[i + 1].x) - pad), cx1 = CellX(std::max(p[i].x, p[i + 1].x) + pad);
        const int cy0 = CellY(std::min(p[i].y, p[i + 1].y) - pad), cy1 = CellY(std::max(p[i].y, p[i + 1].y) + pad);
        for (int cy = cy0; cy <= cy1; ++cy)
          for (int cx = cx0; cx <= cx1; ++cx) f(SegmentRef{static_cast<int32_t>(l), i}, Cell(cx, cy));
      }
    }
  };
  constexpr size_t kLinesPerChunk = 256;
  ParallelFor(lines.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    forCellsOfLines(begin, end, [&](SegmentRef, size_t c) { std::atomic_ref<uint32_t>(count[c + 1]).fetch_add(1, std::memory_order_relaxed); });
  });
  uint64_t entries = 0;
  for (uint32_t n : count) entries += n;
  CheckIndexBudget(entries);
  for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
  start_ = count;
  entries_ = std::make_unique_for_overwrite<SegmentRef[]>(count.back());
  ParallelFor(lines.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    forCellsOfLines(begin, end, [&](SegmentRef s, size_t c) {
      entries_[std::atomic_ref<uint32_t>(count[c]).fetch_add(1, std::memory_order_relaxed)] = s;
    });
  });
  ParallelFor(start_.size() - 1, 4096, [&](size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c)
      std::sort(entries_.get() + start_[c], entries_.get() + start_[c + 1], [](SegmentRef a, SegmentRef b) {
        return a.line < b.line || (a.line == b.line && a.index < b.index);
      });
  });
}

int SegmentIndex::CellX(double x) const {
  return std::clamp(static_cast<int>((x - origin_.x) / cell_), 0, nx_ - 1);
}
int SegmentIndex::CellY(double y) const {
  return std::clamp(static_cast<int>((y - origin_.y) / cell_), 0, ny_ - 1);
}

bool SegmentIndex::Neighbours(SegmentRef s, SegmentRef t) const {
  if (s.line != t.line) return false;
  const int32_t last = static_cast<int32_t>(lines_[s.line].points.size()) - 2;
  const int32_t gap = std::abs(s.index - t.index);
  return gap == 1 || (lines_[s.line].closed && gap == last);
}

Crowding SegmentIndex::FindCrowding(double tol) const {
  // Bands of rows of cells on several threads, each with its own findings.
  constexpr int kRowsPerBand = 16;
  std::vector<Crowding> found((ny_ + kRowsPerBand - 1) / kRowsPerBand);
  ParallelFor(found.size(), 1, [&](size_t first, size_t last) {
    for (size_t band = first; band < last; ++band) {
      const int rowEnd = std::min(ny_, static_cast<int>(band + 1) * kRowsPerBand);
      for (int cy = static_cast<int>(band) * kRowsPerBand; cy < rowEnd; ++cy)
        for (int cx = 0; cx < nx_; ++cx) FindCrowdingInCell(cx, cy, tol, found[band]);
    }
  });
  Crowding crowding = std::move(found[0]);
  for (size_t w = 1; w < found.size(); ++w) {
    crowding.segments.insert(crowding.segments.end(), found[w].segments.begin(), found[w].segments.end());
    crowding.linePairs.insert(crowding.linePairs.end(), found[w].linePairs.begin(), found[w].linePairs.end());
  }
  return crowding;
}

int64_t SegmentIndex::PairsToJudge() const {
  int64_t pairs = 0;
  for (size_t c = 0; c + 1 < start_.size(); ++c) {
    const int64_t n = start_[c + 1] - start_[c];
    pairs += n * (n - 1) / 2;
  }
  return pairs;
}

void SegmentIndex::FindCrowdingInCell(int cx, int cy, double tol, Crowding& crowding) const {
  const double tol2 = tol * tol;
  const SegmentRef* begin = CellBegin(cx, cy);
  const SegmentRef* end = CellEnd(cx, cy);
  for (const SegmentRef* s = begin; s != end; ++s) {
    const XY a = Start(*s), b = End(*s);
    const double sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x);
    const double sy0 = std::min(a.y, b.y), sy1 = std::max(a.y, b.y);
    for (const SegmentRef* t = s + 1; t != end; ++t) {
      const XY c = Start(*t), d = End(*t);
      const double tx0 = std::min(c.x, d.x), ty0 = std::min(c.y, d.y);
      if (sx1 + tol < tx0 || std::max(c.x, d.x) + tol < sx0 || sy1 + tol < ty0 || std::max(c.y, d.y) + tol < sy0)
        continue;
      // Each pair is judged once, in the cell of the low corner of the
      // overlap of their widened boxes (both segments are filed there).
      if (CellX(std::max(sx0, tx0) - tol) != cx || CellY(std::max(sy0, ty0) - tol) != cy) continue;
      const bool near = Neighbours(*s, *t) ? FoldsBack(*s, *t, tol) : SegmentDistance2(a, b, c, d) < tol2;
      if (!near) continue;
      crowding.segments.push_back(*s);
      crowding.segments.push_back(*t);
      if (s->line != t->line) crowding.linePairs.push_back({s->line, t->line});
    }
  }
}

bool SegmentIndex::FoldsBack(SegmentRef s, SegmentRef t, double tol) const {
  // Joined segments meet at one point; they come near only when the second
  // turns back along the first.
  const bool sThenT = t.index == s.index + 1 || (t.index == 0 && s.index != 1);
  const XY o = sThenT ? End(s) : Start(s);
  const XY p = sThenT ? Start(s) : End(s);
  const XY q = sThenT ? End(t) : Start(t);
  const double dot = (p.x - o.x) * (q.x - o.x) + (p.y - o.y) * (q.y - o.y);
  return dot > 0 && std::abs(Cross(o, p, q)) <= tol * std::hypot(p.x - o.x, p.y - o.y);
}

}  // namespace display
