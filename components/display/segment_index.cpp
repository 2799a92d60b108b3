#include "components/display/segment_index.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

double Cross(XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double PointSegmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double SegmentDistance(XY a, XY b, XY c, XY d) {
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return 0;
  return std::min({PointSegmentDistance(a, c, d), PointSegmentDistance(b, c, d),
                   PointSegmentDistance(c, a, b), PointSegmentDistance(d, a, b)});
}

SegmentIndex::SegmentIndex(const std::vector<std::vector<XY>>& lines, const std::vector<bool>& closed,
                           double pad)
    : lines_(lines), closed_(closed) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  size_t segments = 0;
  for (const auto& line : lines) {
    for (const XY& p : line) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (line.size() > 1) segments += line.size() - 1;
  }
  start_.assign(2, 0);
  if (segments == 0) return;
  // About two segments per cell; the grid side stays within memory.
  const double width = std::max(x1 - x0, 1e-300), height = std::max(y1 - y0, 1e-300);
  cell_ = std::sqrt(width * height * 2 / static_cast<double>(segments));
  cell_ = std::max({cell_, width / 4096, height / 4096});
  origin_ = {x0, y0};
  nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
  ny_ = std::max(1, static_cast<int>(height / cell_) + 1);

  std::vector<uint32_t> count(static_cast<size_t>(nx_) * ny_ + 1, 0);
  auto forCells = [&](Segment s, auto&& f) {
    const XY a = Start(s), b = End(s);
    const int cx0 = CellX(std::min(a.x, b.x) - pad), cx1 = CellX(std::max(a.x, b.x) + pad);
    const int cy0 = CellY(std::min(a.y, b.y) - pad), cy1 = CellY(std::max(a.y, b.y) + pad);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) f(static_cast<size_t>(cy) * nx_ + cx);
  };
  auto forSegments = [&](auto&& f) {
    for (int32_t l = 0; l < static_cast<int32_t>(lines.size()); ++l)
      for (int32_t i = 0; i + 1 < static_cast<int32_t>(lines[l].size()); ++i) f(Segment{l, i});
  };
  forSegments([&](Segment s) { forCells(s, [&](size_t c) { ++count[c + 1]; }); });
  for (size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
  start_ = count;
  entries_.resize(count.back());
  forSegments([&](Segment s) { forCells(s, [&](size_t c) { entries_[count[c]++] = s; }); });
}

int SegmentIndex::CellX(double x) const {
  return std::clamp(static_cast<int>((x - origin_.x) / cell_), 0, nx_ - 1);
}
int SegmentIndex::CellY(double y) const {
  return std::clamp(static_cast<int>((y - origin_.y) / cell_), 0, ny_ - 1);
}

bool SegmentIndex::Neighbours(Segment s, Segment t) const {
  if (s.line != t.line) return false;
  const int32_t last = static_cast<int32_t>(lines_[s.line].size()) - 2;
  const int32_t gap = std::abs(s.index - t.index);
  return gap == 1 || (closed_[s.line] && gap == last);
}

std::vector<bool> SegmentIndex::FindCrowdedLines(double tol) const {
  std::vector<bool> crowded(lines_.size(), false);
  for (int cy = 0; cy < ny_; ++cy)
    for (int cx = 0; cx < nx_; ++cx) {
      const size_t cell = static_cast<size_t>(cy) * nx_ + cx;
      for (uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
        for (uint32_t j = i + 1; j < start_[cell + 1]; ++j) {
          const Segment s = entries_[i], t = entries_[j];
          const XY a = Start(s), b = End(s), c = Start(t), d = End(t);
          if (std::max(a.x, b.x) + tol < std::min(c.x, d.x) || std::max(c.x, d.x) + tol < std::min(a.x, b.x) ||
              std::max(a.y, b.y) + tol < std::min(c.y, d.y) || std::max(c.y, d.y) + tol < std::min(a.y, b.y))
            continue;
          // Each pair is judged once, in the cell of the low corner of the
          // overlap of their widened boxes (both segments are filed there).
          const double lowX = std::max(std::min(a.x, b.x), std::min(c.x, d.x)) - tol;
          const double lowY = std::max(std::min(a.y, b.y), std::min(c.y, d.y)) - tol;
          if (CellX(lowX) != cx || CellY(lowY) != cy) continue;
          if (Neighbours(s, t)) {
            if (FoldsBack(s, t, tol)) crowded[s.line] = true;
          } else if (SegmentDistance(a, b, c, d) < tol) {
            crowded[s.line] = crowded[t.line] = true;
          }
        }
    }
  return crowded;
}

bool SegmentIndex::FoldsBack(Segment s, Segment t, double tol) const {
  // Joined segments meet at one point; they crowd only when the second turns
  // back along the first.
  const bool sThenT = t.index == s.index + 1 || (t.index == 0 && s.index != 1);
  const XY o = sThenT ? End(s) : Start(s);
  const XY p = sThenT ? Start(s) : End(s);
  const XY q = sThenT ? End(t) : Start(t);
  const double dot = (p.x - o.x) * (q.x - o.x) + (p.y - o.y) * (q.y - o.y);
  return dot > 0 && std::abs(Cross(o, p, q)) <= tol * std::hypot(p.x - o.x, p.y - o.y);
}

void SegmentIndex::ForEachLineAlong(XY a, XY b, double tol,
                                    const std::function<void(int32_t)>& visit) const {
  if (entries_.empty()) return;
  const XY mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const size_t cell = static_cast<size_t>(CellY(mid.y)) * nx_ + CellX(mid.x);
  for (uint32_t i = start_[cell]; i < start_[cell + 1]; ++i) {
    const Segment s = entries_[i];
    const XY c = Start(s), d = End(s);
    if (PointSegmentDistance(a, c, d) < tol && PointSegmentDistance(b, c, d) < tol &&
        PointSegmentDistance(mid, c, d) < tol)
      visit(s.line);
  }
}

}  // namespace display
