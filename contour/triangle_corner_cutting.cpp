#include "contour/triangle_corner_cutting.h"

#include <algorithm>
#include <cmath>

#include "core/numeric_helpers.h"

namespace {

LinePoint PointOf(const LevelCrossing& x) { return {x.x, x.y}; }
LinePoint PointOf(const CGridNode& n) { return {n.x, n.y}; }

double SquaredDistance(const LinePoint& a, const LinePoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

LineEquation LineThrough(const LinePoint& p, const LinePoint& q) {
  return LineThroughPoints(p.x, p.y, q.x, q.y);
}

}  // namespace

double CornerCosine(const LinePoint& a, const LinePoint& b, const LinePoint& c) {
  const double ba2 = SquaredDistance(a, b), bc2 = SquaredDistance(c, b), ac2 = SquaredDistance(c, a);
  return (ba2 + bc2 - ac2) / std::max(2.0 * std::sqrt(ba2) * std::sqrt(bc2), 0.0001);
}

bool IsBetween(const LinePoint& p, const LinePoint& u, const LinePoint& w) {
  const bool alongY = std::fabs(w.y - u.y) > std::fabs(w.x - u.x);
  const double v = alongY ? p.y : p.x, a = alongY ? u.y : u.x, b = alongY ? w.y : w.x;
  return std::min(a, b) <= v && v <= std::max(a, b);
}

double ValueOnSegment(const LinePoint& p, const CGridNode& u, const CGridNode& w) {
  if (std::fabs(u.y - w.y) >= std::fabs(u.x - w.x))
    return ((p.y - u.y) * w.z + (w.y - p.y) * u.z) / (w.y - u.y);
  return ((p.x - u.x) * w.z + (w.x - p.x) * u.z) / (w.x - u.x);
}

LineEquation BisectorLine(const LinePoint& b, const LinePoint& a, const LinePoint& c) {
  const double r = std::sqrt(SquaredDistance(a, b)) / std::sqrt(SquaredDistance(c, b));
  const LinePoint d{(a.x + r * c.x) / (1.0 + r), (a.y + r * c.y) / (1.0 + r)};
  return LineThrough(b, d);
}

std::pair<LinePoint, LinePoint> ArmPoints(const LinePoint& b, const LinePoint& a, const LinePoint& c,
                                          const LineEquation& bisector) {
  LinePoint m1, m2;
  if (SquaredDistance(a, b) <= SquaredDistance(c, b)) {
    m1 = a;
    m2 = IntersectLineEquations(PerpendicularLine(bisector, a.x, a.y), LineThrough(b, c));
  } else {
    m2 = c;
    m1 = IntersectLineEquations(PerpendicularLine(bisector, c.x, c.y), LineThrough(b, a));
  }
  return {Midpoint(b, m1), Midpoint(b, m2)};
}

TriangleCornerCutter::TriangleCornerCutter(const TriLineMesh& mesh, const PointGrid& nodes, double step)
    : mesh_(mesh), step_(step) {
  if (!nodes.Empty()) {
    boxLow_ = PointOf(nodes(0, 0));
    boxHigh_ = PointOf(nodes(nodes.Rows() - 1, nodes.Cols() - 1));
  }
}

std::optional<CContourLine> TriangleCornerCutter::Cut(const TracedLine& traced) const {
  const std::vector<LevelCrossing*>& x = traced.crossings;
  if (x.size() < 3) return std::nullopt;
  CContourLine line;
  line.level = x[0]->level;
  line.closed = traced.closed;
  line.points.reserve(2 * x.size());
  if (!traced.closed) line.points.push_back(PointOf(*x[0]));
  for (size_t i = 0; i + 2 < x.size(); ++i) AddCorner(*x[i], *x[i + 1], *x[i + 2], line.points);
  const LinePoint last = traced.closed ? line.points.front() : PointOf(*x.back());
  line.points.push_back(last);
  return line;
}

SegmentIndex TriangleCornerCutter::ThirdSide(SegmentIndex g, SegmentIndex h) const {
  const std::array<SegmentIndex, 4> ofG = mesh_.Links(g), ofH = mesh_.Links(h);
  for (const SegmentIndex s : ofG)
    if (s != kNoSegment && std::find(ofH.begin(), ofH.end(), s) != ofH.end()) return s;
  return kNoSegment;
}

bool TriangleCornerCutter::IsInsideGridBox(const LinePoint& p1, const LinePoint& p2) const {
  auto inside = [this](const LinePoint& p) {
    return boxLow_.x - 1.0 <= p.x && p.x <= boxHigh_.x + 1.0 && boxLow_.y - 1.0 <= p.y &&
           p.y <= boxHigh_.y + 1.0;
  };
  return inside(p1) && inside(p2);
}

void TriangleCornerCutter::AddCorner(const LevelCrossing& ca, const LevelCrossing& cb,
                                     const LevelCrossing& cc, std::vector<LinePoint>& out) const {
  const LinePoint a = PointOf(ca), b = PointOf(cb), c = PointOf(cc);
  auto addThirds = [&] {
    out.push_back(Towards(b, a, 2.0));
    out.push_back(Towards(b, c, 2.0));
  };
  if (SamePoint(b, a) || SamePoint(b, c)) {
    out.push_back(Midpoint(a, b));
    out.push_back(Midpoint(b, c));
    return;
  }
  if (CornerCosine(a, b, c) <= -0.98) return addThirds();

  const CGridNode& e0 = mesh_.End0(cb.segment);
  const CGridNode& e1 = mesh_.End1(cb.segment);
  const LineEquation bisector = BisectorLine(b, a, c);
  const LinePoint d = IntersectLineEquations(bisector, LineThrough(a, c));
  const LinePoint e = GetCrossPoint(PointOf(e0), PointOf(e1), a, c);
  // The end of the segment on the far side of B from where the chord AC
  // meets the segment's line.
  const CGridNode& v = IsBetween(e, b, PointOf(e0)) || SamePoint(e, PointOf(e0)) ? e1 : e0;
  if (SamePoint(b, PointOf(v))) return addThirds();

  const ValuedPoint f = BulgePoint(e, d, v, ca, cb, cc);
  const double nextLevel = f.z >= cb.level ? cb.level + step_ : cb.level - step_;
  CGridNode atB;
  atB.Set(0, 0, b.x, b.y, cb.level, 0, step_);
  const double zB = atB.z;
  const LinePoint q = std::min(f.z, zB) < nextLevel && nextLevel < std::max(f.z, zB)
                          ? InterpolateLevelPoint(nextLevel, f.p.x, f.p.y, f.z, b.x, b.y, zB)
                          : f.p;

  const LineEquation tangent = PerpendicularLine(bisector, b.x, b.y);
  const auto [m1, m2] = ArmPoints(b, a, c, bisector);
  const LinePoint p1 = IntersectLineEquations(tangent, LineThrough(q, m1));
  const LinePoint p2 = IntersectLineEquations(tangent, LineThrough(q, m2));
  if (IsInsideGridBox(p1, p2)) {
    out.push_back(p1);
    out.push_back(p2);
  } else {
    out.push_back(Towards(b, a, 2.0));
    out.push_back(b);
  }
}

TriangleCornerCutter::ValuedPoint TriangleCornerCutter::BulgePoint(const LinePoint& e, const LinePoint& d,
                                                                   const CGridNode& v,
                                                                   const LevelCrossing& ca,
                                                                   const LevelCrossing& cb,
                                                                   const LevelCrossing& cc) const {
  const CGridNode& e0 = mesh_.End0(cb.segment);
  const CGridNode& e1 = mesh_.End1(cb.segment);
  if (SamePoint(d, e)) {
    const bool towardsE0 = (e0.x - cb.x) * (e.x - cb.x) >= 0.0 && (e0.y - cb.y) * (e.y - cb.y) >= 0.0;
    const CGridNode& end = towardsE0 ? e1 : e0;
    return {PointOf(end), end.z};
  }
  const SegmentIndex first = IsBetween(d, PointOf(ca), e) ? cc.segment : ca.segment;
  const LinePoint b = PointOf(cb);
  for (const SegmentIndex g : {first, ThirdSide(first, cb.segment)}) {
    if (g == kNoSegment || !mesh_.Exists(g)) continue;
    const CGridNode& g0 = mesh_.End0(g);
    const CGridNode& g1 = mesh_.End1(g);
    const LinePoint p = GetCrossPoint(PointOf(g0), PointOf(g1), b, d);
    if (IsBetween(p, PointOf(g0), PointOf(g1)) || SamePoint(p, PointOf(g0)) || SamePoint(p, PointOf(g1)))
      return {p, ValueOnSegment(p, g0, g1)};
  }
  return {PointOf(v), v.z};
}
