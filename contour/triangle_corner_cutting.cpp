#include "contour/triangle_corner_cutting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "contour/cut_line_block.h"
#include "core/numeric_helpers.h"
#include "platform/framework/parallel_for.h"

namespace {

LinePoint PointOf(const LevelCrossing& x) { return {x.x, x.y}; }
LinePoint PointOf(const MeshPoint& n) { return {n.x, n.y}; }

LineEquation LineThrough(const LinePoint& p, const LinePoint& q) {
  return LineThroughPoints(p.x, p.y, q.x, q.y);
}

}  // namespace

bool IsBetween(const LinePoint& p, const LinePoint& u, const LinePoint& w) {
  const bool alongY = std::fabs(w.y - u.y) > std::fabs(w.x - u.x);
  const double v = alongY ? p.y : p.x, a = alongY ? u.y : u.x, b = alongY ? w.y : w.x;
  return std::min(a, b) <= v && v <= std::max(a, b);
}

double ValueOnSegment(const LinePoint& p, const MeshPoint& u, const MeshPoint& w) {
  if (std::fabs(u.y - w.y) >= std::fabs(u.x - w.x))
    return ((p.y - u.y) * w.z + (w.y - p.y) * u.z) / (w.y - u.y);
  return ((p.x - u.x) * w.z + (w.x - p.x) * u.z) / (w.x - u.x);
}

namespace {

// BisectorLine with r = |BA| / |BC| already known.
LineEquation BisectorWithRatio(const LinePoint& b, const LinePoint& a, const LinePoint& c, double r) {
  const LinePoint d{(a.x + r * c.x) / (1.0 + r), (a.y + r * c.y) / (1.0 + r)};
  return LineThrough(b, d);
}

// PerpendicularLine(bisector, x, y), from tangent, the perpendicular to
// bisector through another point: the same line without its division.
LineEquation PerpendicularBeside(const LineEquation& tangent, const LineEquation& bisector, double x,
                                 double y) {
  LineEquation line = tangent;
  if (bisector.vertical)
    line.intercept = y;
  else if (tangent.vertical)
    line.xVertical = x;
  else
    line.intercept = y - line.slope * x;
  return line;
}

// ArmPoints, with whether |BA|² ≤ |BC|² and the tangent through B known.
std::pair<LinePoint, LinePoint> ArmPointsBeside(const LinePoint& b, const LinePoint& a, const LinePoint& c,
                                                bool shorterToA, const LineEquation& bisector,
                                                const LineEquation& tangent) {
  LinePoint m1, m2;
  if (shorterToA) {
    m1 = a;
    m2 = IntersectLineEquations(PerpendicularBeside(tangent, bisector, a.x, a.y), LineThrough(b, c));
  } else {
    m2 = c;
    m1 = IntersectLineEquations(PerpendicularBeside(tangent, bisector, c.x, c.y), LineThrough(b, a));
  }
  return {Midpoint(b, m1), Midpoint(b, m2)};
}

}  // namespace

LineEquation BisectorLine(const LinePoint& b, const LinePoint& a, const LinePoint& c) {
  return BisectorWithRatio(b, a, c, std::sqrt(SquaredDistance(a, b)) / std::sqrt(SquaredDistance(c, b)));
}

std::pair<LinePoint, LinePoint> ArmPoints(const LinePoint& b, const LinePoint& a, const LinePoint& c,
                                          const LineEquation& bisector) {
  return ArmPointsBeside(b, a, c, SquaredDistance(a, b) <= SquaredDistance(c, b), bisector,
                         PerpendicularLine(bisector, b.x, b.y));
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
// (which lie scattered over the mesh's crossing array), once a crossing has
// come for the ends of its segment, and once they have come looks the ends
// up: a bend waits on memory otherwise.
constexpr size_t kCrossingsAhead = 12;
constexpr size_t kEndMemoryAhead = 8;
constexpr size_t kEndsAhead = 4;
static_assert(kCrossingsAhead > kEndMemoryAhead && kEndMemoryAhead > kEndsAhead);
// Lines per chunk of the threaded cutting, and of the search for long lines.
constexpr size_t kLinesPerChunk = 64;
constexpr size_t kLinesPerScan = 4096;
// Sides held for the bend in hand and those ahead: a power of two.
constexpr size_t kSidesHeld = 8;
static_assert(kSidesHeld > kEndsAhead + 2 && (kSidesHeld & (kSidesHeld - 1)) == 0);

}  // namespace

TriangleCornerCutter::LevelSides::LevelSides(double level, double step)
    : level(level), zB(KeepOffLevel(level, step)), above(level + step), below(level - step) {}

void TriangleCornerCutter::CutTo(const TracedLine& traced, LinePoint* out) const {
  CutBends(traced, 0, traced.crossings.size() - 2, out, false);
}

void TriangleCornerCutter::CutInto(const std::vector<TracedLine>& traced, CutLineBlock& block) const {
  auto bends = [&traced](size_t i) { return traced[i].crossings.size() - 2; };
  auto isLong = [&](size_t i) { return block.Made(i) && bends(i) > kBendsPerPiece; };
  std::mutex guard;
  std::vector<size_t> longLines;
  zfw::ParallelFor(traced.size(), kLinesPerScan, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      if (isLong(i)) {
        std::lock_guard<std::mutex> lock(guard);
        longLines.push_back(i);
      }
  });
  std::sort(longLines.begin(), longLines.end());
  std::vector<std::pair<size_t, size_t>> pieces;
  for (const size_t i : longLines)
    for (size_t first = 0; first < bends(i); first += kBendsPerPiece) pieces.emplace_back(i, first);
  // The pieces of the long lines go to the threads first, one by one, and
  // the other lines by chunks after them: the chunks, short and many, even
  // out the end, where a pass of the long lines alone would leave threads
  // idle.
  const size_t chunks = (traced.size() + kLinesPerChunk - 1) / kLinesPerChunk;
  zfw::ParallelFor(pieces.size() + chunks, 1, [&](size_t begin, size_t end) {
    for (size_t item = begin; item < end; ++item) {
      if (item < pieces.size()) {
        const auto [i, first] = pieces[item];
        if (first == 0) block.SetLevel(i, traced[i].crossings[0]->level);
        CutBends(traced[i], first, std::min(first + kBendsPerPiece, bends(i)), block.Room(i), false);
        continue;
      }
      const size_t first = (item - pieces.size()) * kLinesPerChunk;
      for (size_t i = first; i < std::min(traced.size(), first + kLinesPerChunk); ++i) {
        if (i + 3 < traced.size()) PrefetchStart(traced[i + 3], StartStep::kPlaces);
        if (i + 2 < traced.size()) PrefetchStart(traced[i + 2], StartStep::kCrossings);
        if (i + 1 < traced.size()) PrefetchStart(traced[i + 1], StartStep::kEnds);
        if (block.Made(i) && !isLong(i)) {
          block.SetLevel(i, traced[i].crossings[0]->level);
          // Lines from the chunk's fourth on had all three steps asked for.
          CutBends(traced[i], 0, bends(i), block.Room(i), i >= first + 3);
        }
      }
    }
  });
}

void TriangleCornerCutter::PrefetchStart(const TracedLine& traced, StartStep step) const {
  const TracedCrossings& x = traced.crossings;
  if (x.size() < 3) return;
  switch (step) {
    case StartStep::kPlaces:
      static_assert(kCrossingsAhead * sizeof(LevelCrossing*) <= 128);
      __builtin_prefetch(x.data());
      if (x.size() > 8) __builtin_prefetch(x.data() + 8);
      return;
    case StartStep::kCrossings:
      for (size_t j = 0; j < kCrossingsAhead && j < x.size(); ++j) __builtin_prefetch(x[j]);
      return;
    case StartStep::kEnds:
      for (size_t j = 0; j < kEndMemoryAhead && j < x.size(); ++j) mesh_.PrefetchEnds(x[j]->segment);
      return;
  }
}

void TriangleCornerCutter::CutBends(const TracedLine& traced, size_t first, size_t end, LinePoint* room,
                                    bool askedAhead) const {
  const TracedCrossings& x = traced.crossings;
  const size_t last = CutLineBlock::CutSize(x.size(), traced.closed != 0) - 1;
  if (first == 0 && !traced.closed) room[0] = PointOf(*x[0]);
  LinePoint* out = room + (traced.closed ? 0 : 1) + 2 * first;
  // The sides of the crossings from the bend in hand to kEndsAhead beyond
  // it, looked up once each.
  std::array<BendSide, kSidesHeld> held;
  auto lookUp = [&](size_t j) {
    const SegmentIndex s = x[j]->segment;
    BendSide& side = held[j % kSidesHeld];
    side.Hold(s, mesh_.End0(s), mesh_.End1(s));
  };
  // The crossings that the loop's first bends would ask for too late (a
  // piece of a long line, or a line CutInto did not ask for ahead); those
  // below kEndMemoryAhead are read for their segments at once.
  if (!askedAhead) {
    for (size_t j = first + kEndMemoryAhead; j < first + kCrossingsAhead && j < x.size(); ++j)
      __builtin_prefetch(x[j]);
    for (size_t j = first; j < first + kEndMemoryAhead && j < x.size(); ++j) mesh_.PrefetchEnds(x[j]->segment);
  }
  for (size_t j = first; j < first + kEndsAhead && j < x.size(); ++j) lookUp(j);
  LevelSides sides(x[first + 1]->level, step_);
  Bend bend;
  bend.a = PointOf(*x[first]);
  bend.b = PointOf(*x[first + 1]);
  bend.ba2 = SquaredDistance(bend.a, bend.b);
  bend.ba = std::sqrt(bend.ba2);
  for (size_t i = first; i < end; ++i, out += 2) {
    if (i + kCrossingsAhead < x.size()) __builtin_prefetch(x[i + kCrossingsAhead]);
    if (i + kEndMemoryAhead < x.size()) mesh_.PrefetchEnds(x[i + kEndMemoryAhead]->segment);
    if (i + kEndsAhead < x.size()) lookUp(i + kEndsAhead);
    const LevelCrossing& cb = *x[i + 1];
    // Compared bit for bit, so that the values are those of this level.
    if (std::bit_cast<uint64_t>(cb.level) != std::bit_cast<uint64_t>(sides.level))
      sides = LevelSides(cb.level, step_);
    bend.c = PointOf(*x[i + 2]);
    // |CB|² is |BC|² of the next bend's first arm: a reversed difference
    // squares to the same value.
    bend.bc2 = SquaredDistance(bend.c, bend.b);
    bend.bc = std::sqrt(bend.bc2);
    AddCorner(bend, cb, held[i % kSidesHeld], held[(i + 1) % kSidesHeld], held[(i + 2) % kSidesHeld], sides,
              out);
    bend.a = bend.b;
    bend.b = bend.c;
    bend.ba2 = bend.bc2;
    bend.ba = bend.bc;
  }
  if (traced.closed) {
    if (first == 0) room[last] = room[0];
  } else if (end == x.size() - 2) {
    room[last] = PointOf(*x.back());
  }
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

namespace {

SegmentIndex CommonLink(const std::array<SegmentIndex, 4>& ofG, const std::array<SegmentIndex, 4>& ofH) {
  for (const SegmentIndex s : ofG)
    if (s != kNoSegment && std::find(ofH.begin(), ofH.end(), s) != ofH.end()) return s;
  return kNoSegment;
}

// Where segment kh lies from the node of a segment kg when they are two
// sides of one triangle (the mesh's links): the step in node rows and
// columns; linked is 0 for segment numbers never linked. Every pair of
// numbers has at most one such place.
struct LinkStep {
  int8_t rows, cols, linked;
};
constexpr std::array<std::array<LinkStep, 6>, 6> kLinkSteps = {{
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {-1, 0, 1}, {-1, 0, 1}}},
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}, {0, 0, 1}, {0, -1, 1}}},
    {{{0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
    {{{0, 0, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
    {{{1, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
    {{{1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
}};

// The ends (End0, End1) of the third side of the triangle of two of its
// sides: g, of number kg with ends g0 and g1, and h, of kh with h0 and h1.
// A spoke (k 2..5) runs from its cell's centre to corner k − 2 of the cell
// (bit 0 the column, bit 1 the row, counted from the cell's first node), a
// cell edge (k 0 or 1) from its first node along the columns or the rows.
// Two spokes have the edge between their corners as third side, from the
// lower corner; an edge and a spoke have the centre's spoke to the edge's
// other end.
std::pair<MeshPoint, MeshPoint> ThirdSideEndsOf(unsigned kg, const MeshPoint& g0, const MeshPoint& g1,
                                                unsigned kh, const MeshPoint& h0, const MeshPoint& h1) {
  if (kg >= 2 && kh >= 2) return kg < kh ? std::pair{g1, h1} : std::pair{h1, g1};
  const bool gIsEdge = kg < 2;
  const unsigned kEdge = gIsEdge ? kg : kh, kSpoke = gIsEdge ? kh : kg;
  const MeshPoint &edge0 = gIsEdge ? g0 : h0, &edge1 = gIsEdge ? g1 : h1, &centre = gIsEdge ? h0 : g0;
  const bool spokeToEdge0 = (((kSpoke - 2) >> kEdge) & 1u) == 0;
  return {centre, spokeToEdge0 ? edge1 : edge0};
}

}  // namespace

SegmentIndex TriangleCornerCutter::ThirdSide(SegmentIndex g, SegmentIndex h) const {
  return CommonLink(mesh_.Links(g), mesh_.Links(h));
}

std::optional<std::pair<MeshPoint, MeshPoint>> TriangleCornerCutter::ThirdSideEnds(SegmentIndex g,
                                                                                   SegmentIndex h) const {
  BendSide sg, sh;
  sg.Hold(g, mesh_.End0(g), mesh_.End1(g));
  sh.Hold(h, mesh_.End0(h), mesh_.End1(h));
  MeshPoint end0, end1;
  if (!ThirdSideEnds(sg, sh, end0, end1)) return std::nullopt;
  return std::pair{end0, end1};
}

bool TriangleCornerCutter::ThirdSideEnds(BendSide& g, BendSide& h, MeshPoint& end0, MeshPoint& end1) const {
  // Two sides of one triangle, h one of the links of g: the third side
  // exists, in the same cell. Both segments exist, so a step to a node
  // outside the grid (which would wrap to another row) never meets h.
  const SegmentIndex nodeG = g.segment / 6u, nodeH = h.segment / 6u;
  const unsigned kg = g.segment - 6u * nodeG, kh = h.segment - 6u * nodeH;
  const LinkStep step = kLinkSteps[kg][kh];
  if (step.linked && static_cast<int64_t>(nodeG) + int64_t{step.rows} * mesh_.Cols() + step.cols ==
                         static_cast<int64_t>(nodeH)) {
    std::tie(end0, end1) = ThirdSideEndsOf(kg, g.e0, g.e1, kh, h.e0, h.e1);
    return true;
  }
  const SegmentIndex third = CommonLink(g.Links(mesh_), h.Links(mesh_));
  if (third == kNoSegment || !mesh_.Exists(third)) return false;
  end0 = mesh_.End0(third);
  end1 = mesh_.End1(third);
  return true;
}

bool TriangleCornerCutter::IsInsideGridBox(const LinePoint& p1, const LinePoint& p2) const {
  auto inside = [this](const LinePoint& p) {
    return boxLow_.x - 1.0 <= p.x && p.x <= boxHigh_.x + 1.0 && boxLow_.y - 1.0 <= p.y &&
           p.y <= boxHigh_.y + 1.0;
  };
  return inside(p1) && inside(p2);
}

const LineEquation& TriangleCornerCutter::BendSide::Line() {
  if (!hasLine_) {
    line_ = LineThrough(PointOf(e0), PointOf(e1));
    hasLine_ = true;
  }
  return line_;
}

const std::array<SegmentIndex, 4>& TriangleCornerCutter::BendSide::Links(const TriLineMesh& mesh) {
  if (!hasLinks_) {
    links_ = mesh.Links(segment);
    hasLinks_ = true;
  }
  return links_;
}

void TriangleCornerCutter::AddCorner(const Bend& bend, const LevelCrossing& cb, BendSide& sa, BendSide& sb,
                                     BendSide& sc, const LevelSides& sides, LinePoint* out) const {
  const LinePoint &a = bend.a, &b = bend.b, &c = bend.c;
  auto addThirds = [&] {
    out[0] = Towards(b, a, 2.0);
    out[1] = Towards(b, c, 2.0);
  };
  if (SamePoint(b, a) || SamePoint(b, c)) {
    out[0] = Midpoint(a, b);
    out[1] = Midpoint(b, c);
    return;
  }
  if (CornerCosineOf(bend.ba2, bend.ba, bend.bc2, bend.bc, SquaredDistance(c, a)) <= -0.98)
    return addThirds();

  const MeshPoint& e0 = sb.e0;
  const MeshPoint& e1 = sb.e1;
  const LineEquation bisector = BisectorWithRatio(b, a, c, bend.ba / bend.bc);
  const LineEquation chord = LineThrough(a, c);
  const LinePoint d = IntersectLineEquations(bisector, chord);
  const LinePoint e = IntersectLineEquations(sb.Line(), chord);
  // The end of the segment on the far side of B from where the chord AC
  // meets the segment's line.
  const MeshPoint& v = IsBetween(e, b, PointOf(e0)) || SamePoint(e, PointOf(e0)) ? e1 : e0;
  if (SamePoint(b, PointOf(v))) return addThirds();

  // The tangent and the arm points need nothing of the bulge point: ahead
  // of its search, whose branches often go the unguessed way, they are not
  // thrown away and worked out again after it.
  const LineEquation tangent = PerpendicularLine(bisector, b.x, b.y);
  const auto [m1, m2] = ArmPointsBeside(b, a, c, bend.ba2 <= bend.bc2, bisector, tangent);
  const ValuedPoint f = BulgePoint(bend, e, d, v, cb, sa, sb, sc);
  const double nextLevel = f.z >= cb.level ? sides.above : sides.below;
  // The value at B, held as a node of the first row holds it.
  const double zB = sides.zB;
  const LinePoint q = std::min(f.z, zB) < nextLevel && nextLevel < std::max(f.z, zB)
                          ? InterpolateLevelPoint(nextLevel, f.p.x, f.p.y, f.z, b.x, b.y, zB)
                          : f.p;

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

TriangleCornerCutter::ValuedPoint TriangleCornerCutter::BulgePoint(const Bend& bend, const LinePoint& e,
                                                                   const LinePoint& d, const MeshPoint& v,
                                                                   const LevelCrossing& cb, BendSide& sa,
                                                                   BendSide& sb, BendSide& sc) const {
  const MeshPoint& e0 = sb.e0;
  const MeshPoint& e1 = sb.e1;
  if (SamePoint(d, e)) {
    const bool towardsE0 = (e0.x - cb.x) * (e.x - cb.x) >= 0.0 && (e0.y - cb.y) * (e.y - cb.y) >= 0.0;
    const MeshPoint& end = towardsE0 ? e1 : e0;
    return {PointOf(end), end.z};
  }
  // The side first: a crossing's segment always has its ends.
  BendSide& first = IsBetween(d, bend.a, e) ? sc : sa;
  const LineEquation bd = LineThrough(bend.b, d);
  // Where the line from B through D leaves the triangle: through the side
  // first, else through the third side of the triangle. The line fails the
  // side first at most bends, and the third side's ends come without a
  // look-up: both sides are tried at once, so neither waits on the other.
  MeshPoint g0, g1;
  const bool hasThird = ThirdSideEnds(first, sb, g0, g1);
  const std::optional<ValuedPoint> exitFirst = ExitThrough(first.e0, first.e1, first.Line(), bd);
  std::optional<ValuedPoint> exitThird;
  if (hasThird) exitThird = ExitThrough(g0, g1, LineThrough(PointOf(g0), PointOf(g1)), bd);
  if (exitFirst) return *exitFirst;
  return exitThird ? *exitThird : ValuedPoint{PointOf(v), v.z};
}

std::optional<TriangleCornerCutter::ValuedPoint> TriangleCornerCutter::ExitThrough(const MeshPoint& g0,
                                                                                   const MeshPoint& g1,
                                                                                   const LineEquation& g,
                                                                                   const LineEquation& bd) {
  const LinePoint p = IntersectLineEquations(g, bd);
  if (IsBetween(p, PointOf(g0), PointOf(g1)) || SamePoint(p, PointOf(g0)) || SamePoint(p, PointOf(g1)))
    return ValuedPoint{p, ValueOnSegment(p, g0, g1)};
  return std::nullopt;
}
