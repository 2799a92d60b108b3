#include "contour/line_smoothing.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "contour/triangle_corner_cutting.h"

namespace {

constexpr double kNearlyStraight = -0.98;

// The quadratic piece from t0 to t2 with control point t1; every leaf adds
// its first point, the right half before the left.
void Subdivide(const LinePoint& t0, const LinePoint& t1, const LinePoint& t2, double tolerance, int depth,
               LinePoints& out, PointLease& budget) {
  if (budget.Exhausted()) return;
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

CContourLine CopyTracedLine(std::span<const LevelCrossing* const> crossings, uint8_t closed) {
  CContourLine line;
  if (!crossings.empty()) line.level = crossings.front()->level;
  line.closed = closed;
  line.points.reserve(crossings.size());
  for (const LevelCrossing* x : crossings) line.points.push_back({x->x, x->y});
  return line;
}

namespace {

// Whether a corner of this cosine is cut. The two passes differ only where
// the cosine is no number: the third pass cuts such a corner, the quarter
// pass keeps it.
using CornerRule = bool (*)(double cosine);
bool CutInThirdPass(double cosine) { return !(cosine <= kNearlyStraight); }
bool CutInQuarterPass(double cosine) { return cosine > kNearlyStraight; }

// The corners are judged by blocks of this many, their cosines worked out
// first into a block on the stack.
constexpr size_t kCornersPerBlock = 256;
using CosineBlock = std::array<double, kCornersPerBlock>;

// The x and the y of q[0 … 3], lanes in the order 0, 2, 1, 3.
struct FourPoints {
  __m256d x, y;
};
__attribute__((target("avx2"))) FourPoints LoadFour(const LinePoint* q) {
  const __m256d low = _mm256_loadu_pd(&q[0].x), high = _mm256_loadu_pd(&q[2].x);
  return {_mm256_unpacklo_pd(low, high), _mm256_unpackhi_pd(low, high)};
}
__attribute__((target("avx2"))) __m256d SquaredDistances(const FourPoints& a, const FourPoints& b) {
  const __m256d dx = _mm256_sub_pd(a.x, b.x), dy = _mm256_sub_pd(a.y, b.y);
  return _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
}

// CornerCosines four corners at a time, for CPUs with AVX2: the same
// operations lane by lane, so the same roundings. Gives how many it did,
// count rounded down to a multiple of 4.
__attribute__((target("avx2"))) size_t CornerCosinesInFours(const LinePoint* p, size_t count, double* cosines) {
  const __m256d two = _mm256_set1_pd(2.0), least = _mm256_set1_pd(0.0001);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const FourPoints a = LoadFour(p + i), b = LoadFour(p + i + 1), c = LoadFour(p + i + 2);
    const __m256d ba2 = SquaredDistances(b, a), bc2 = SquaredDistances(c, b), ac2 = SquaredDistances(c, a);
    const __m256d ba = _mm256_sqrt_pd(ba2), bc = _mm256_sqrt_pd(bc2);
    // std::max(x, 0.0001) is x unless x < 0.0001: max_pd's first operand
    // when it is the greater, else its second.
    const __m256d denominator = _mm256_max_pd(least, _mm256_mul_pd(_mm256_mul_pd(two, ba), bc));
    const __m256d cosine = _mm256_div_pd(_mm256_sub_pd(_mm256_add_pd(ba2, bc2), ac2), denominator);
    _mm256_storeu_pd(cosines + i, _mm256_permute4x64_pd(cosine, 0b11'01'10'00));
  }
  return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The cosines (CornerCosine) of the count corners at p[1] … p[count], each
// between its two neighbours, into cosines. Each arm's square and root are
// those of either corner it joins: a reversed arm squares to the same value.
void CornerCosines(const LinePoint* p, size_t count, double* cosines) {
  size_t i = kHasAvx2 ? CornerCosinesInFours(p, count, cosines) : 0;
  if (i == count) return;
  double before2 = SquaredDistance(p[i], p[i + 1]), before = std::sqrt(before2);
  for (; i < count; ++i) {
    const double after2 = SquaredDistance(p[i + 2], p[i + 1]), after = std::sqrt(after2);
    cosines[i] = CornerCosineOf(before2, before, after2, after, SquaredDistance(p[i + 2], p[i]));
    before2 = after2;
    before = after;
  }
}

// Calls judge(i, cosine) for every inner corner i of p (at p[i + 1]) in
// order.
template <class Judge>
void ForEachInnerCorner(std::span<const LinePoint> p, Judge&& judge) {
  const size_t inner = p.size() < 3 ? 0 : p.size() - 2;
  CosineBlock cosines;
  for (size_t first = 0; first < inner; first += kCornersPerBlock) {
    const size_t count = std::min(kCornersPerBlock, inner - first);
    CornerCosines(p.data() + first, count, cosines.data());
    for (size_t j = 0; j < count; ++j) judge(first + j, cosines[j]);
  }
}

// Marks the inner corners of p that are cut (1) or kept (0) and gives the
// number of points they become: two where cut, one where the line is nearly
// straight. Counted first, so that a cut line is allocated once at its size;
// the marks keep the corners from being judged twice.
template <CornerRule isCut>
size_t MarkInnerCorners(std::span<const LinePoint> p, std::vector<uint8_t>& cut) {
  cut.resize(p.size() < 3 ? 0 : p.size() - 2);
  size_t points = 0;
  ForEachInnerCorner(p, [&](size_t i, double cosine) {
    cut[i] = isCut(cosine) ? 1 : 0;
    points += 1 + cut[i];
  });
  return points;
}

// (k·vertex + neighbour) / (k + 1) with k fixed when compiled: the quarter
// pass then multiplies by 1/4, which rounds as the division does.
template <int k>
LinePoint TowardsBy(const LinePoint& vertex, const LinePoint& neighbour) {
  return Towards(vertex, neighbour, static_cast<double>(k));
}

// Writes inner corner i of p, cut at 1/(k + 1) when cut is 1 (the two points
// towards its neighbours) or kept (the corner point): out[1] is written
// either way, so that the choice is a select, and is left for the next
// corner when the corner is kept. Gives the end of what it kept.
template <int k>
LinePoint* WriteInnerCorner(std::span<const LinePoint> p, size_t i, uint8_t cut, LinePoint* out) {
  const LinePoint& v = p[i + 1];
  const LinePoint before = TowardsBy<k>(v, p[i]);
  out[0] = cut ? before : v;
  out[1] = TowardsBy<k>(v, p[i + 2]);
  return out + 1 + cut;
}

// Writes the inner corners of p as marked, cut at 1/(k + 1). out has room
// for one point beyond what it writes. Gives the end of what it wrote.
template <int k>
LinePoint* WriteInnerCorners(std::span<const LinePoint> p, const std::vector<uint8_t>& cut, LinePoint* out) {
  for (size_t i = 0; i < cut.size(); ++i) out = WriteInnerCorner<k>(p, i, cut[i], out);
  return out;
}

// The third pass of p into out (which only grows), judged and written in
// one walk: out is sized for every corner cut. Gives the number of points.
template <class Points>
size_t CutThird(std::span<const LinePoint> p, bool closed, Points& out) {
  if (p.empty()) return 0;
  const bool keepLast = !closed && p.size() > 1;
  const size_t inner = p.size() < 3 ? 0 : p.size() - 2;
  if (out.size() < 2 * inner + 2) out.resize(2 * inner + 2);
  LinePoint* end = out.data();
  *end++ = p.front();
  ForEachInnerCorner(p, [&](size_t i, double cosine) {
    end = WriteInnerCorner<2>(p, i, CutInThirdPass(cosine) ? 1 : 0, end);
  });
  if (keepLast) *end++ = p.back();
  return static_cast<size_t>(end - out.data());
}

// The quarter pass of p (three points or more) as a new vector.
LinePoints CutQuarter(std::span<const LinePoint> p, std::vector<uint8_t>& marks) {
  LinePoints cut(2 + MarkInnerCorners<CutInQuarterPass>(p, marks));
  cut.front() = p.front();
  // The last corner's spare point falls on the last point, written after.
  WriteInnerCorners<3>(p, marks, cut.data() + 1);
  cut.back() = p.back();
  return cut;
}

CContourLine LineLike(double level, uint8_t closed) {
  CContourLine made;
  made.level = level;
  made.closed = closed;
  return made;
}

}  // namespace

CContourLine CutCornersThird(const CContourLine& line) {
  CContourLine cut = LineLike(line.level, line.closed);
  cut.points.resize(CutThird(line.points, line.closed, cut.points));
  return cut;
}

void CutCornersQuarter(CContourLine& line) {
  std::vector<uint8_t> marks;
  if (line.points.size() >= 3) line.points = CutQuarter(line.points, marks);
}

CContourLine CutCornersThirdThenQuarter(std::span<const LinePoint> points, double level, uint8_t closed,
                                        CornerCuttingBuffers& buffers) {
  CContourLine cut = LineLike(level, closed);
  // Sized first: the third pass may move the buffer.
  const size_t size = CutThird(points, closed, buffers.between);
  const std::span<const LinePoint> p(buffers.between.data(), size);
  if (p.size() >= 3)
    cut.points = CutQuarter(p, buffers.marks);
  else
    cut.points.assign(p.begin(), p.end());
  return cut;
}

int64_t PointBudget::Take(int64_t wanted) {
  int64_t left = left_.load(std::memory_order_relaxed);
  while (left > 0)
    if (const int64_t got = std::min(left, wanted);
        left_.compare_exchange_weak(left, left - got, std::memory_order_relaxed))
      return got;
  exhausted_.store(true, std::memory_order_relaxed);
  return 0;
}

bool SubdivideLine(const CContourLine& line, float tolerance, CContourLine& out, PointBudget& shared) {
  PointLease budget(shared);
  const LinePoints& p = line.points;
  out.level = line.level;
  out.closed = line.closed;
  const size_t n = p.size();
  if (n < 2) {
    for (size_t i = 0; i < n && budget.Take(); ++i) out.points.push_back(p[i]);
    return !budget.Exhausted();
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
  return !budget.Exhausted();
}
