#include "contour/triangle_corner_cutting.h"

#include <algorithm>
#include <cmath>

#include "contour/cut_line_block.h"
#include "core/numeric_helpers.h"

namespace {

LinePoint PointOf(const LevelCrossing& x) { return {x.x, x.y}; }
LinePoint PointOf(const CGridNode& n) { return {n.x, n.y}; }

LineEquation LineThrough(const LinePoint& p, const LinePoint& q) {
  return LineThroughPoints(p.x, p.y, q.x, q.y);
}

}  // namespace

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

namespace {

// How far ahead of the corner in hand the cutter asks for the crossings
// (which lie scattered over the mesh's crossing array) and, once a crossing
// has come, for the ends of its segment: a bend waits on memory otherwise.
constexpr size_t kCrossingsAhead = 8;
constexpr size_t kEndsAhead = 4;

}  // namespace

void TriangleCornerCutter::CutTo(const TracedLine& traced, LinePoint* out) const {
  const std::vector<LevelCrossing*>& x = traced.crossings;
  LinePoint* const first = out;
  if (!traced.closed) *out++ = PointOf(*x[0]);
  for (size_t i = 0; i + 2 < x.size(); ++i, out += 2) {
    if (i + kCrossingsAhead < x.size()) __builtin_prefetch(x[i + kCrossingsAhead]);
    if (i + kEndsAhead < x.size()) {
      const SegmentIndex s = x[i + kEndsAhead]->segment;
      __builtin_prefetch(&mesh_.End0(s));
      __builtin_prefetch(&mesh_.End1(s));
    }
    AddCorner(*x[i], *x[i + 1], *x[i + 2], out);
  }
  *out = traced.closed ? *first : PointOf(*x.back());
}

std::optional<CContourLine> TriangleCornerCutter::Cut(const TracedLine& traced) const {
  const size_t size = CutLineBlock::CutSize(traced.crossings.size(), traced.closed != 0);
  if (size == 0) return std::nullopt;
  CContourLine line;
  line.level = traced.crossings[0]->level;
  line.closed = traced.closed;
  line.points.resize(size);
  CutTo(traced, line.points.data());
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
                                     const LevelCrossing& cc, LinePoint* out) const {
  const LinePoint a = PointOf(ca), b = PointOf(cb), c = PointOf(cc);
  auto addThirds = [&] {
    out[0] = Towards(b, a, 2.0);
    out[1] = Towards(b, c, 2.0);
  };
  if (SamePoint(b, a) || SamePoint(b, c)) {
    out[0] = Midpoint(a, b);
    out[1] = Midpoint(b, c);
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

  const ValuedPoint f = BulgePoint(e, d, v, e0, e1, ca, cb, cc);
  const double nextLevel = f.z >= cb.level ? cb.level + step_ : cb.level - step_;
  // The value at B, held as a node of the first row holds it.
  const double zB = KeepOffLevel(cb.level, step_);
  const LinePoint q = std::min(f.z, zB) < nextLevel && nextLevel < std::max(f.z, zB)
                          ? InterpolateLevelPoint(nextLevel, f.p.x, f.p.y, f.z, b.x, b.y, zB)
                          : f.p;

  const LineEquation tangent = PerpendicularLine(bisector, b.x, b.y);
  const auto [m1, m2] = ArmPoints(b, a, c, bisector);
  const LinePoint p1 = IntersectLineEquations(tangent, LineThrough(q, m1));
  const LinePoint p2 = IntersectLineEquations(tangent, LineThrough(q, m2));
  if (IsInsideGridBox(p1, p2)) {
    out[0] = p1;
    out[1] = p2;
  } else {
    out[0] = Towards(b, a, 2.0);
    out[1] = b;
  }
}

TriangleCornerCutter::ValuedPoint TriangleCornerCutter::BulgePoint(
    const LinePoint& e, const LinePoint& d, const CGridNode& v, const CGridNode& e0, const CGridNode& e1,
    const LevelCrossing& ca, const LevelCrossing& cb, const LevelCrossing& cc) const {
  if (SamePoint(d, e)) {
    const bool towardsE0 = (e0.x - cb.x) * (e.x - cb.x) >= 0.0 && (e0.y - cb.y) * (e.y - cb.y) >= 0.0;
    const CGridNode& end = towardsE0 ? e1 : e0;
    return {PointOf(end), end.z};
  }
  const SegmentIndex first = IsBetween(d, PointOf(ca), e) ? cc.segment : ca.segment;
  const LinePoint b = PointOf(cb);
  // Where the line from B through D leaves the triangle: through the side
  // first, else through the third side of the triangle (looked up only then).
  std::optional<ValuedPoint> exit = ExitThrough(first, b, d);
  if (!exit) exit = ExitThrough(ThirdSide(first, cb.segment), b, d);
  return exit ? *exit : ValuedPoint{PointOf(v), v.z};
}

std::optional<TriangleCornerCutter::ValuedPoint> TriangleCornerCutter::ExitThrough(SegmentIndex g,
                                                                                   const LinePoint& b,
                                                                                   const LinePoint& d) const {
  if (g == kNoSegment || !mesh_.Exists(g)) return std::nullopt;
  const CGridNode& g0 = mesh_.End0(g);
  const CGridNode& g1 = mesh_.End1(g);
  const LinePoint p = GetCrossPoint(PointOf(g0), PointOf(g1), b, d);
  if (IsBetween(p, PointOf(g0), PointOf(g1)) || SamePoint(p, PointOf(g0)) || SamePoint(p, PointOf(g1)))
    return ValuedPoint{p, ValueOnSegment(p, g0, g1)};
  return std::nullopt;
}
