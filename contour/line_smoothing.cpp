#include "contour/line_smoothing.h"

#include <cmath>

#include "contour/triangle_corner_cutting.h"

namespace {

constexpr double kNearlyStraight = -0.98;

// The quadratic piece from t0 to t2 with control point t1; every leaf adds
// its first point, the right half before the left.
void Subdivide(const LinePoint& t0, const LinePoint& t1, const LinePoint& t2, double tolerance,
               int depth, std::vector<LinePoint>& out, PointBudget& budget) {
  if (budget.exhausted) return;
  if ((std::fabs(t2.x - t0.x) < tolerance && std::fabs(t2.y - t0.y) < tolerance) ||
      depth >= kMaxSubdivisionDepth) {
    if (budget.Take()) out.push_back(t0);
    return;
  }
  const LinePoint m{(t0.x + 2.0 * t1.x + t2.x) / 4.0, (t0.y + 2.0 * t1.y + t2.y) / 4.0};
  Subdivide(m, Midpoint(t1, t2), t2, tolerance, depth + 1, out, budget);
  Subdivide(t0, Midpoint(t0, t1), m, tolerance, depth + 1, out, budget);
}

}  // namespace

CContourLine CopyTracedLine(const TracedLine& traced) {
  CContourLine line;
  if (!traced.crossings.empty()) line.level = traced.crossings.front()->level;
  line.closed = traced.closed;
  line.points.reserve(traced.crossings.size());
  for (const LevelCrossing* x : traced.crossings) line.points.push_back({x->x, x->y});
  return line;
}

CContourLine CutCornersThird(const CContourLine& line) {
  const std::vector<LinePoint>& p = line.points;
  CContourLine cut;
  cut.level = line.level;
  cut.closed = line.closed;
  if (p.empty()) return cut;
  cut.points.reserve(2 * p.size());
  cut.points.push_back(p.front());
  for (size_t i = 0; i + 2 < p.size(); ++i) {
    const LinePoint& v = p[i + 1];
    if (CornerCosine(p[i], v, p[i + 2]) <= kNearlyStraight) {
      cut.points.push_back(v);
    } else {
      cut.points.push_back(Towards(v, p[i], 2.0));
      cut.points.push_back(Towards(v, p[i + 2], 2.0));
    }
  }
  if (!line.closed && p.size() > 1) cut.points.push_back(p.back());
  cut.points.shrink_to_fit();
  return cut;
}

void CutCornersQuarter(CContourLine& line) {
  const std::vector<LinePoint>& p = line.points;
  if (p.size() < 3) return;
  std::vector<LinePoint> cut;
  cut.reserve(2 * p.size());
  cut.push_back(p.front());
  for (size_t m = 0; m + 2 < p.size(); ++m) {
    const LinePoint& v = p[m + 1];
    if (CornerCosine(p[m], v, p[m + 2]) > kNearlyStraight) {
      cut.push_back(Towards(v, p[m], 3.0));
      cut.push_back(Towards(v, p[m + 2], 3.0));
    } else {
      cut.push_back(v);
    }
  }
  cut.push_back(p.back());
  line.points.assign(cut.begin(), cut.end());
}

bool SubdivideLine(const CContourLine& line, float tolerance, CContourLine& out, PointBudget& budget) {
  const std::vector<LinePoint>& p = line.points;
  out.level = line.level;
  out.closed = line.closed;
  const size_t n = p.size();
  if (n < 2) {
    for (size_t i = 0; i < n && budget.Take(); ++i) out.points.push_back(p[i]);
    return !budget.exhausted;
  }
  const double tol = tolerance;
  if (!line.closed && budget.Take()) out.points.push_back(p.front());
  for (size_t i = 1; i + 1 < n; ++i)
    Subdivide(Midpoint(p[i], p[i + 1]), p[i], Midpoint(p[i - 1], p[i]), tol, 0, out.points, budget);
  if (line.closed) {
    // The last point repeats the first: its corner is the one at p[0].
    Subdivide(Midpoint(p[0], p[1]), p[0], Midpoint(p[n - 2], p[0]), tol, 0, out.points, budget);
    if (!out.points.empty() && budget.Take()) out.points.push_back(out.points.front());
  } else if (budget.Take()) {
    out.points.push_back(p.back());
  }
  out.points.shrink_to_fit();
  return !budget.exhausted;
}
