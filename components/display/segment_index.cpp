#include "components/display/segment_index.h"

#include <algorithm>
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
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  return std::min({PointSegmentDistance2(a, c, d), PointSegmentDistance2(b, c, d),
                   PointSegmentDistance2(c, a, b), PointSegmentDistance2(d, a, b)});
}

}  // namespace

SegmentIndex::SegmentIndex(const std::vector<PreparedLine>& lines, const GridRectangle& r, double pad)
    : lines_(lines) {
  size_t segments = 0;
  for (const PreparedLine& line : lines) segments += line.points.size() - 1;
  segments_ = static_cast<int64_t>(segments);
  start_.assign(2, 0);
  if (segments == 0) return;
  constexpr size_t kLinesPerChunk = 256;
  // About two segments per cell, and no more cells than segments.
  const double width = std::max(r.x1 - r.x0, 1e-300), height = std::max(r.y1 - r.y0, 1e-300);
  cell_ = std::sqrt(width * height * 2 / static_cast<double>(segments));
  cell_ = std::max({cell_, width / 8192, height / 8192});
  origin_ = {r.x0, r.y0};
  nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
  ny_ = std::max(1, static_cast<int>(height / cell_) + 1);

  // Counting sort of the segments into their cells, in line order, so that
  // every cell lists its segments by line and index. Bands of cell rows are
  // counted and filled on several threads, each band going through the
  // lines that reach its rows and writing only its own cells.
  struct Rows {
    int first, last;
  };
  std::vector<Rows> rowsOf(lines.size());
  ParallelFor(lines.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    for (size_t l = begin; l < end; ++l) {
      double y0 = INFINITY, y1 = -INFINITY;
      for (const XY& p : lines[l].points) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      rowsOf[l] = {CellY(y0 - pad), CellY(y1 + pad)};
    }
  });
  const size_t workers = WorkerCount(lines.size(), kLinesPerChunk);
  const int bandRows = workers == 1 ? ny_ : std::max(1, ny_ / static_cast<int>(4 * workers));
  const size_t bands = static_cast<size_t>((ny_ + bandRows - 1) / bandRows);
  auto forCellsInBand = [&](size_t band, auto&& f) {
    const int row0 = static_cast<int>(band) * bandRows, row1 = std::min(ny_, row0 + bandRows) - 1;
    for (size_t l = 0; l < lines.size(); ++l) {
      if (rowsOf[l].last < row0 || rowsOf[l].first > row1) continue;
      const std::vector<XY>& p = lines[l].points;
      for (int32_t i = 0; i + 1 < static_cast<int32_t>(p.size()); ++i) {
        const int cy0 = std::max(row0, CellY(std::min(p[i].y, p[i + 1].y) - pad));
        const int cy1 = std::min(row1, CellY(std::max(p[i].y, p[i + 1].y) + pad));
        if (cy0 > cy1) continue;
        const int cx0 = CellX(std::min(p[i].x, p[i + 1].x) - pad),
                  cx1 = CellX(std::max(p[i].x, p[i + 1].x) + pad);
        for (int cy = cy0; cy <= cy1; ++cy)
          for (int cx = cx0; cx <= cx1; ++cx) f(SegmentRef{static_cast<int32_t>(l), i}, Cell(cx, cy));
      }
    }
  };
  std::vector<uint32_t> count(static_cast<size_t>(nx_) * ny_ + 1, 0);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band)
      forCellsInBand(band, [&](SegmentRef, size_t c) { ++count[c + 1]; });
  });
  uint64_t entries = 0;
  for (uint32_t n : count) entries += n;
  CheckIndexBudget(entries, segments);
  for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
  start_ = count;
  entries_ = std::make_unique_for_overwrite<SegmentRef[]>(count.back());
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band)
      forCellsInBand(band, [&](SegmentRef s, size_t c) { entries_[count[c]++] = s; });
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
    std::vector<CellSegment> cell;
    for (size_t band = first; band < last; ++band) {
      const int rowEnd = std::min(ny_, static_cast<int>(band + 1) * kRowsPerBand);
      for (int cy = static_cast<int>(band) * kRowsPerBand; cy < rowEnd; ++cy)
        for (int cx = 0; cx < nx_; ++cx) FindCrowdingInCell(cx, cy, tol, cell, found[band]);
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

void SegmentIndex::FindCrowdingInCell(int cx, int cy, double tol, std::vector<CellSegment>& cell,
                                      Crowding& crowding) const {
  const double tol2 = tol * tol;
  // The cell's segments with their points and boxes side by side, so the
  // pairs below read them from one place.
  cell.clear();
  for (const SegmentRef* s = CellBegin(cx, cy); s != CellEnd(cx, cy); ++s) {
    const XY a = Start(*s), b = End(*s);
    cell.push_back(
        {a, b, {std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, *s});
  }
  for (auto s = cell.begin(); s != cell.end(); ++s)
    for (auto t = s + 1; t != cell.end(); ++t) {
      if (s->high.x + tol < t->low.x || t->high.x + tol < s->low.x || s->high.y + tol < t->low.y ||
          t->high.y + tol < s->low.y)
        continue;
      // Each pair is judged once, in the cell of the low corner of the
      // overlap of their widened boxes (both segments are filed there).
      if (CellX(std::max(s->low.x, t->low.x) - tol) != cx || CellY(std::max(s->low.y, t->low.y) - tol) != cy)
        continue;
      const bool near = Neighbours(s->ref, t->ref) ? FoldsBack(s->ref, t->ref, tol)
                                                   : SegmentDistance2(s->a, s->b, t->a, t->b) < tol2;
      if (!near) continue;
      crowding.segments.push_back(s->ref);
      crowding.segments.push_back(t->ref);
      if (s->ref.line != t->ref.line) crowding.linePairs.push_back({s->ref.line, t->ref.line});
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
