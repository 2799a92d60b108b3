#include "components/display/segment_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  pointsOf_.reserve(lines.size());
  for (const PreparedLine& line : lines) {
    segments += line.points.size() - 1;
    pointsOf_.push_back(line.points.data());
  }
  segments_ = static_cast<int64_t>(segments);
  // Every segment is filed at least once, so this also keeps the segment
  // numbers in 32 bits.
  CheckIndexBudget(segments, segments);
  firstSegment_.resize(lines.size() + 1);
  lineOfBlock_.resize((segments >> kBlockShift) + 1);
  for (size_t l = 0, first = 0; l < lines.size(); ++l) {
    firstSegment_[l] = static_cast<uint32_t>(first);
    const size_t end = first + lines[l].points.size() - 1;
    for (size_t b = (first + (size_t{1} << kBlockShift) - 1) >> kBlockShift; b << kBlockShift < end; ++b)
      lineOfBlock_[b] = static_cast<int32_t>(l);
    first = end;
  }
  firstSegment_.back() = static_cast<uint32_t>(segments);
  if (segments == 0) {
    start_ = MakeHugePageArray<uint32_t>(2);
    start_[0] = start_[1] = 0;
    return;
  }
  // About two segments per cell, and no more cells than segments.
  const double width = std::max(r.x1 - r.x0, 1e-300), height = std::max(r.y1 - r.y0, 1e-300);
  cell_ = std::sqrt(width * height * 2 / static_cast<double>(segments));
  cell_ = std::max({cell_, width / 8192, height / 8192});
  origin_ = {r.x0, r.y0};
  nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
  ny_ = std::max(1, static_cast<int>(height / cell_) + 1);
  cells_ = static_cast<size_t>(nx_) * ny_;

  // Counting sort of the segments into their cells, in line order, so that
  // every cell lists its segments by line and index. Bands of cell rows are
  // counted and filled on several threads, each band going through the
  // stretches of lines that reach its rows and writing only its own cells.
  struct Stretch {
    int32_t line, first, end;  // segments first … end − 1
    int rowFirst, rowLast;
  };
  constexpr int32_t kSegmentsPerStretch = 256;
  std::vector<size_t> firstStretch(lines.size() + 1, 0);
  for (size_t l = 0; l < lines.size(); ++l) {
    const size_t n = lines[l].points.size() - 1;
    firstStretch[l + 1] = firstStretch[l] + (n + kSegmentsPerStretch - 1) / kSegmentsPerStretch;
  }
  std::vector<Stretch> stretches(firstStretch.back());
  constexpr size_t kLinesPerChunk = 256;
  ParallelFor(lines.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    for (size_t l = begin; l < end; ++l) {
      const std::span<const FloatXY> p = lines[l].points;
      const int32_t n = static_cast<int32_t>(p.size()) - 1;
      for (int32_t first = 0, k = 0; first < n; first += kSegmentsPerStretch, ++k) {
        const int32_t last = std::min(n, first + kSegmentsPerStretch);
        double y0 = INFINITY, y1 = -INFINITY;
        for (int32_t i = first; i <= last; ++i) {
          const XY q = p[i];
          y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        stretches[firstStretch[l] + k] = {static_cast<int32_t>(l), first, last, CellY(y0 - pad), CellY(y1 + pad)};
      }
    }
  });
  const size_t workers = WorkerCount(lines.size(), kLinesPerChunk);
  const int bandRows = workers == 1 ? ny_ : std::max(1, ny_ / static_cast<int>(4 * workers));
  const size_t bands = static_cast<size_t>((ny_ + bandRows - 1) / bandRows);
  auto rowsOfBand = [&](size_t band) {
    const int row0 = static_cast<int>(band) * bandRows;
    return std::pair{row0, std::min(ny_, row0 + bandRows) - 1};
  };
  auto forCellsInBand = [&](size_t band, auto&& f) {
    const auto [row0, row1] = rowsOfBand(band);
    for (const Stretch& stretch : stretches) {
      if (stretch.rowLast < row0 || stretch.rowFirst > row1) continue;
      const std::span<const FloatXY> p = lines[stretch.line].points;
      for (int32_t i = stretch.first; i < stretch.end; ++i) {
        const XY a = p[i], b = p[i + 1];
        const int cy0 = std::max(row0, CellY(std::min(a.y, b.y) - pad));
        const int cy1 = std::min(row1, CellY(std::max(a.y, b.y) + pad));
        if (cy0 > cy1) continue;
        const int cx0 = CellX(std::min(a.x, b.x) - pad), cx1 = CellX(std::max(a.x, b.x) + pad);
        for (int cy = cy0; cy <= cy1; ++cy)
          for (int cx = cx0; cx <= cx1; ++cx) f(firstSegment_[stretch.line] + static_cast<uint32_t>(i), Cell(cx, cy));
      }
    }
  };
  // Cell c's entries are counted in slot c + 2; summed up, slot c + 1 holds
  // where the cell's entries start, and filling moves it on to where they
  // end, which is where cell c + 1 starts.
  start_ = MakeHugePageArray<uint32_t>(cells_ + 2);
  start_[0] = start_[1] = 0;
  auto slotsOfBand = [&](size_t band) {
    const auto [row0, row1] = rowsOfBand(band);
    return std::pair{static_cast<size_t>(row0) * nx_ + 2, static_cast<size_t>(row1 + 1) * nx_ + 2};
  };
  std::vector<uint64_t> bandEntries(bands, 0);
  std::vector<int64_t> bandPairs(bands, 0);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band) {
      const auto [first, last] = slotsOfBand(band);
      std::fill(start_.get() + first, start_.get() + last, 0u);
      forCellsInBand(band, [&](uint32_t, size_t c) { ++start_[c + 2]; });
      // Summed apart: the bands' totals share cache lines.
      uint64_t filed = 0;
      int64_t pairs = 0;
      for (size_t k = first; k < last; ++k) {
        const int64_t n = start_[k];
        filed += n;
        pairs += n * (n - 1) / 2;
      }
      bandEntries[band] = filed;
      bandPairs[band] = pairs;
    }
  });
  for (int64_t pairs : bandPairs) pairsToJudge_ += pairs;
  uint64_t entries = 0;
  for (uint64_t& n : bandEntries) entries += std::exchange(n, entries);  // becomes the band's first entry
  CheckIndexBudget(entries, segments);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band) {
      const auto [first, last] = slotsOfBand(band);
      uint32_t sum = static_cast<uint32_t>(bandEntries[band]);
      for (size_t k = first; k < last; ++k) sum = start_[k] += sum;
    }
  });
  entries_ = MakeHugePageArray<uint32_t>(entries);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band)
      forCellsInBand(band, [&](uint32_t g, size_t c) { entries_[start_[c + 1]++] = g; });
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
  // Bands of rows of cells on several threads, each with its own findings,
  // and the joints of the lines on several threads.
  constexpr int kRowsPerBand = 16;
  const size_t bands = (ny_ + kRowsPerBand - 1) / kRowsPerBand;
  constexpr size_t kLinesPerJointTask = 256;
  const size_t jointTasks = (lines_.size() + kLinesPerJointTask - 1) / kLinesPerJointTask;
  std::vector<Crowding> found(bands + jointTasks);
  ParallelFor(bands, 1, [&](size_t first, size_t last) {
    std::vector<CellSegment> cell;
    for (size_t band = first; band < last; ++band) {
      const int rowEnd = std::min(ny_, static_cast<int>(band + 1) * kRowsPerBand);
      for (int cy = static_cast<int>(band) * kRowsPerBand; cy < rowEnd; ++cy)
        for (int cx = 0; cx < nx_; ++cx) FindCrowdingInCell(cx, cy, tol, cell, found[band]);
    }
  });
  ParallelFor(jointTasks, 1, [&](size_t first, size_t last) {
    for (size_t task = first; task < last; ++task) {
      const size_t end = std::min(lines_.size(), (task + 1) * kLinesPerJointTask);
      for (size_t l = task * kLinesPerJointTask; l < end; ++l) FindFoldsAtJoints(static_cast<int32_t>(l), tol, found[bands + task]);
    }
  });
  Crowding crowding = std::move(found[0]);
  for (size_t w = 1; w < found.size(); ++w) {
    crowding.segments.insert(crowding.segments.end(), found[w].segments.begin(), found[w].segments.end());
    crowding.linePairs.insert(crowding.linePairs.end(), found[w].linePairs.begin(), found[w].linePairs.end());
  }
  return crowding;
}

void SegmentIndex::FindFoldsAtJoints(int32_t line, double tol, Crowding& crowding) const {
  const int32_t segments = static_cast<int32_t>(lines_[line].points.size()) - 1;
  auto judge = [&](SegmentRef s, SegmentRef t) {
    if (!FoldsBack(s, t, tol)) return;
    crowding.segments.push_back(s);
    crowding.segments.push_back(t);
  };
  for (int32_t i = 0; i + 1 < segments; ++i) judge({line, i}, {line, i + 1});
  if (lines_[line].closed && segments > 2) judge({line, 0}, {line, segments - 1});
}

void SegmentIndex::FindCrowdingInCell(int cx, int cy, double tol, std::vector<CellSegment>& cell,
                                      Crowding& crowding) const {
  const uint32_t *const first = CellBegin(cx, cy), *const end = CellEnd(cx, cy);
  // Joined segments are judged at their joint, so a cell of one segment,
  // or of two joined ones, holds no pair to judge.
  if (end - first < 2) return;
  if (end - first == 2) {
    int32_t line = 0;
    const SegmentRef s = RefOf(first[0], line);
    if (Neighbours(s, RefOf(first[1], line))) return;
  }
  const double tol2 = tol * tol;
  // The cell's segments with their points and boxes side by side, so the
  // pairs below read them from one place.
  cell.clear();
  int32_t line = 0;
  for (const uint32_t* e = first; e != end; ++e) {
    const SegmentRef s = RefOf(*e, line);
    const XY a = Start(s), b = End(s);
    cell.push_back(
        {a, b, {std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, s});
  }
  // Pairs whose boxes, widened by tol, overlap in x.
  auto judge = [&](const CellSegment& s, const CellSegment& t) {
    if (s.high.y + tol < t.low.y || t.high.y + tol < s.low.y) return;
    // Joined segments are judged at their joint, apart; any other pair
    // once, in the cell of the low corner of the overlap of their widened
    // boxes (both segments are filed there).
    if (Neighbours(s.ref, t.ref)) return;
    if (CellX(std::max(s.low.x, t.low.x) - tol) != cx || CellY(std::max(s.low.y, t.low.y) - tol) != cy) return;
    if (!(SegmentDistance2(s.a, s.b, t.a, t.b) < tol2)) return;
    crowding.segments.push_back(s.ref);
    crowding.segments.push_back(t.ref);
    if (s.ref.line != t.ref.line) crowding.linePairs.push_back({s.ref.line, t.ref.line});
  };
  // Lines piled into a cell are swept along x; a few are paired directly.
  constexpr size_t kSweptFrom = 16;
  if (cell.size() < kSweptFrom) {
    for (auto s = cell.begin(); s != cell.end(); ++s)
      for (auto t = s + 1; t != cell.end(); ++t)
        if (!(s->high.x + tol < t->low.x || t->high.x + tol < s->low.x)) judge(*s, *t);
    return;
  }
  std::sort(cell.begin(), cell.end(), [](const CellSegment& s, const CellSegment& t) { return s.low.x < t.low.x; });
  for (auto s = cell.begin(); s != cell.end(); ++s)
    for (auto t = s + 1; t != cell.end() && !(s->high.x + tol < t->low.x); ++t) judge(*s, *t);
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
