#include "contour/tri_line_mesh.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <new>

#include <immintrin.h>

#include "core/memory_budget.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "platform/framework/parallel_for.h"

namespace {

// The value of a node, or of a cell centre as the centres hold it.
double ValueOf(const CGridNode& node) { return node.z; }
double ValueOf(double centre) { return centre; }

// Counts levels for one calculation. Levels are numbered: the multiples of
// the step by m for m · step, custom levels by their index. The key of a
// value says which numbers a segment with that value at its low end starts
// from (first) and which it stops before when that value is its high end
// (end): a segment from lo to hi holds the levels numbered from
// key(lo).first up to key(hi).end. Multiples count when strictly above the
// low end and at most the high end; custom levels when between both,
// inclusive, compared with the double values as they are.
struct LevelKey {
  double first;
  double end;
};

// The crossing count of a segment with these end values and keys, which
// may exceed the limit; 0 for equal values or values that are no numbers.
// The choices are made with masks on the bits: on a noisy grid a branch
// would go either way, and the compiler makes branches of selections.
inline double CrossingCount(double z0, double first0, double end0, double z1, double first1, double end1) {
  const uint64_t rising = uint64_t{0} - static_cast<uint64_t>(z0 < z1);
  const uint64_t count = (std::bit_cast<uint64_t>(end1 - first0) & rising) |
                         (std::bit_cast<uint64_t>(end0 - first1) & ~rising);
  const bool crosses = (z0 != z1) & (std::bit_cast<double>(count) >= 1.0);
  return std::bit_cast<double>(count & (uint64_t{0} - static_cast<uint64_t>(crosses)));
}
inline double CrossingCount(double z0, const LevelKey& k0, double z1, const LevelKey& k1) {
  return CrossingCount(z0, k0.first, k0.end, z1, k1.first, k1.end);
}

}  // namespace

class TriLineMesh::LevelCounter {
 public:
  LevelCounter(double step, std::span<const float> levels) : step_(step), levels_(levels) {}

  LevelKey KeyOf(double z) const {
    if (levels_.empty()) {
      // The multiples at or below z; a quotient within rounding of a whole
      // number is that number, so a value on a multiple of a step that is
      // no binary fraction (4.3 with step 0.1) counts as on it.
      double q = z / step_;
      const double whole = std::nearbyint(q);
      if (std::fabs(q - whole) <= std::max(1e-9, std::fabs(q) * 1e-12)) q = whole;
      const double atOrBelow = std::isfinite(q) ? std::floor(q) : std::nan("");
      return {atOrBelow + 1.0, atOrBelow + 1.0};
    }
    const auto below =
        std::lower_bound(levels_.begin(), levels_.end(), z, [](float level, double v) { return level < v; });
    const auto atOrBelow =
        std::upper_bound(below, levels_.end(), z, [](double v, float level) { return v < level; });
    return {static_cast<double>(below - levels_.begin()), static_cast<double>(atOrBelow - levels_.begin())};
  }

  // The keys of values[0, n) into first and end.
  void KeysOf(const double* values, size_t n, double* first, double* end) const;

  // Level i of a segment whose low end has key low.
  double LevelAt(const LevelKey& low, int64_t i) const {
    if (levels_.empty()) return low.first * step_ + static_cast<double>(i) * step_;
    return static_cast<double>(levels_[static_cast<size_t>(low.first) + static_cast<size_t>(i)]);
  }

  double Step() const { return step_; }
  std::span<const float> Levels() const { return levels_; }

 private:
  double step_;
  std::span<const float> levels_;
};

namespace {

// The keys of values[0, n) for the multiples of step, four at a time with
// the operations of LevelCounter::KeyOf lane by lane, for CPUs with AVX
// (its roundings); gives how many it did, n rounded down to a multiple of 4.
__attribute__((target("avx"))) size_t StepKeysInFours(const double* values, size_t n, double step,
                                                       double* keys) {
  const __m256d steps = _mm256_set1_pd(step);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const __m256d nearness = _mm256_set1_pd(1e-12), least = _mm256_set1_pd(1e-9);
  const __m256d largest = _mm256_set1_pd(DBL_MAX), noNumber = _mm256_set1_pd(std::nan(""));
  const __m256d one = _mm256_set1_pd(1.0);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256d q = _mm256_div_pd(_mm256_loadu_pd(values + i), steps);
    const __m256d whole = _mm256_round_pd(q, _MM_FROUND_CUR_DIRECTION | _MM_FROUND_NO_EXC);
    const __m256d off = _mm256_and_pd(_mm256_sub_pd(q, whole), magnitude);
    // max(|q| · 1e-12, 1e-9) is 1e-9 for a q without a number, as std::max(1e-9, …).
    const __m256d within = _mm256_max_pd(_mm256_mul_pd(_mm256_and_pd(q, magnitude), nearness), least);
    q = _mm256_blendv_pd(q, whole, _mm256_cmp_pd(off, within, _CMP_LE_OQ));
    const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(q, magnitude), largest, _CMP_LE_OQ);
    const __m256d atOrBelow =
        _mm256_blendv_pd(noNumber, _mm256_round_pd(q, _MM_FROUND_FLOOR | _MM_FROUND_NO_EXC), finite);
    _mm256_storeu_pd(keys + i, _mm256_add_pd(atOrBelow, one));
  }
  return i;
}

const bool kHasAvx = __builtin_cpu_supports("avx");

}  // namespace

void TriLineMesh::LevelCounter::KeysOf(const double* values, size_t n, double* first, double* end) const {
  size_t i = 0;
  if (levels_.empty() && kHasAvx) {
    i = StepKeysInFours(values, n, step_, first);
    std::memcpy(end, first, i * sizeof(double));
  }
  for (; i < n; ++i) {
    const LevelKey key = KeyOf(values[i]);
    first[i] = key.first;
    end[i] = key.end;
  }
}

LinePoint LevelCrossingPoint(double level, const MeshPoint& a, const MeshPoint& b) {
  return InterpolateLevelPoint(level, a.x, a.y, a.z, b.x, b.y, b.z);
}

void TriLineMesh::Clear() {
  nodes_ = nullptr;
  centres_ = nullptr;
  rows_ = cols_ = 0;
  colsReciprocal_ = 0;
  segmentCount_ = 0;
  hasCrossings_ = std::vector<uint64_t>();
  recordsBefore_ = std::vector<uint32_t>();
  firstCrossings_ = UnwrittenVector<uint32_t>();
  crossings_ = UnwrittenVector<LevelCrossing>();
}

bool TriLineMesh::Build(const PointGrid& nodes, const CellCentres& centres, double step,
                        std::span<const float> levels) {
  Clear();
  if (static_cast<int64_t>(nodes.Rows()) * nodes.Cols() > kMaxMeshNodes) {
    AfxMessageBox("out of memory.");
    return true;
  }
  nodes_ = &nodes;
  centres_ = &centres;
  rows_ = nodes.Rows();
  cols_ = nodes.Cols();
  colsReciprocal_ = cols_ > 1 ? UINT64_MAX / static_cast<uint64_t>(cols_) + 1 : 0;
  segmentCount_ = static_cast<SegmentIndex>(rows_) * static_cast<SegmentIndex>(cols_) * 6u;
  hasCrossings_.assign((static_cast<size_t>(segmentCount_) + 63) / 64, 0);
  if (!BuildCrossings(LevelCounter(step, levels))) {
    Clear();
    return false;
  }
  recordsBefore_.resize(hasCrossings_.size());
  uint32_t before = 0;
  for (size_t w = 0; w < hasCrossings_.size(); ++w) {
    recordsBefore_[w] = before;
    before += static_cast<uint32_t>(std::popcount(hasCrossings_[w]));
  }
  return true;
}

namespace {

// The values and keys of one grid row, each in an array of its own, so that
// the counting loops run over them in vector registers.
struct KeyRow {
  std::vector<double> z, first, end;

  LevelKey KeyAt(size_t i) const { return {first[i], end[i]}; }
};

}  // namespace

// The keys of the three grid rows that the segments of node row r join:
// node rows r and r + 1 and centre row r.
struct TriLineMesh::RowKeys {
  KeyRow here, next, middle;
};

// Built for CPUs with and without SSE 4.1, the loader choosing at start:
// with it, the roundings of KeyOf are single instructions instead of calls.
__attribute__((target_clones("sse4.1", "default"))) void TriLineMesh::KeysOfRow(const LevelCounter& counter,
                                                                                int r, bool continued,
                                                                                RowKeys& keys) const {
  auto keysOf = [&counter](auto row, KeyRow& out) __attribute__((always_inline)) {
    out.z.resize(row.size());
    out.first.resize(row.size());
    out.end.resize(row.size());
    for (size_t i = 0; i < row.size(); ++i) out.z[i] = ValueOf(row[i]);
    counter.KeysOf(out.z.data(), out.z.size(), out.first.data(), out.end.data());
  };
  if (continued)
    std::swap(keys.here, keys.next);
  else
    keysOf(nodes_->Row(r), keys.here);
  if (r + 1 < rows_) keysOf(nodes_->Row(r + 1), keys.next);
  if (r + 1 < rows_ && Exists(r, 0, 2)) keysOf(centres_->Values(r), keys.middle);
}

// Calls visit(c, k, s, a, ka, b, kb) for every segment of node row r, in
// the order of their indices: s from end a (key ka) to end b (key kb).
template <class Visit>
void TriLineMesh::ForEachSegmentOfRow(int r, const RowKeys& keys, Visit&& visit) const {
  const bool lastRow = r + 1 == rows_;
  for (int c = 0; c < cols_; ++c) {
    const SegmentIndex s = Index(r, c, 0);
    const size_t i = static_cast<size_t>(c);
    const CGridNode& node = (*nodes_)(r, c);
    const LevelKey here = keys.here.KeyAt(i);
    if (c + 1 < cols_) visit(c, 0, s, node, here, (*nodes_)(r, c + 1), keys.here.KeyAt(i + 1));
    if (lastRow) continue;
    visit(c, 1, s + 1, node, here, (*nodes_)(r + 1, c), keys.next.KeyAt(i));
    if (!Exists(r, c, 2)) continue;
    const MeshPoint centre = (*centres_)(r, c);
    const LevelKey middle = keys.middle.KeyAt(i);
    visit(c, 2, s + 2, centre, middle, node, here);
    visit(c, 3, s + 3, centre, middle, (*nodes_)(r, c + 1), keys.here.KeyAt(i + 1));
    visit(c, 4, s + 4, centre, middle, (*nodes_)(r + 1, c), keys.next.KeyAt(i));
    visit(c, 5, s + 5, centre, middle, (*nodes_)(r + 1, c + 1), keys.next.KeyAt(i + 1));
  }
}

namespace {

// Node rows per chunk of the threaded mesh build.
constexpr size_t kRowsPerChunk = 8;

// Four doubles, and four 64-bit masks, in vector registers.
using Doubles = double __attribute__((vector_size(32)));
using Masks = uint64_t __attribute__((vector_size(32)));

// The crossing counts of the four segments from ends a[0, 4) to ends
// b[0, 4), with the operations of CrossingCount lane by lane, and which of
// them rise. By reference: always inlined into code built for AVX2 and
// without it.
__attribute__((always_inline)) inline void CrossingCountsInFours(const double* z0, const double* first0,
                                                                 const double* end0, const double* z1,
                                                                 const double* first1, const double* end1,
                                                                 Doubles& counts, Masks& rising) {
  Doubles lo, hi, low0, high0, low1, high1;
  std::memcpy(&lo, z0, sizeof lo);
  std::memcpy(&hi, z1, sizeof hi);
  std::memcpy(&low0, first0, sizeof low0);
  std::memcpy(&high0, end0, sizeof high0);
  std::memcpy(&low1, first1, sizeof low1);
  std::memcpy(&high1, end1, sizeof high1);
  rising = reinterpret_cast<Masks>(lo < hi);
  const Masks bits =
      (reinterpret_cast<Masks>(high1 - low0) & rising) | (reinterpret_cast<Masks>(high0 - low1) & ~rising);
  const Masks crosses =
      reinterpret_cast<Masks>(lo != hi) & reinterpret_cast<Masks>(reinterpret_cast<Doubles>(bits) >= 1.0);
  counts = reinterpret_cast<Doubles>(bits & crosses);
}

// For each i < n, the segment from a's end i to b's end i + bOffset: adds
// its crossing count to total[i] and bit to marks[i] when it has crossings.
// Gives the largest count. Four segments at a time in vector registers, with
// the operations of CrossingCount lane by lane; built for CPUs with and
// without AVX2, the loader choosing at start, so that with it the four take
// one instruction where two are needed without.
__attribute__((target_clones("avx2", "default"))) double CountSegments(const KeyRow& a, const KeyRow& b,
                                                                       size_t bOffset, size_t n, uint64_t bit,
                                                                       double* total, uint64_t* marks) {
  const double *z0 = a.z.data(), *first0 = a.first.data(), *end0 = a.end.data();
  const double *z1 = b.z.data() + bOffset, *first1 = b.first.data() + bOffset, *end1 = b.end.data() + bOffset;
  Doubles largest = {0.0, 0.0, 0.0, 0.0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Doubles count, added;
    Masks rising;
    CrossingCountsInFours(z0 + i, first0 + i, end0 + i, z1 + i, first1 + i, end1 + i, count, rising);
    std::memcpy(&added, total + i, sizeof added);
    added += count;
    std::memcpy(total + i, &added, sizeof added);
    Masks mark;
    std::memcpy(&mark, marks + i, sizeof mark);
    mark |= reinterpret_cast<Masks>(count != 0.0) & bit;
    std::memcpy(marks + i, &mark, sizeof mark);
    // A count is never NaN: CrossingCount gives 0 for values without a number.
    const Masks larger = reinterpret_cast<Masks>(count > largest);
    largest = reinterpret_cast<Doubles>((reinterpret_cast<Masks>(count) & larger) |
                                        (reinterpret_cast<Masks>(largest) & ~larger));
  }
  double most = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
  for (; i < n; ++i) {
    const double count = CrossingCount(z0[i], first0[i], end0[i], z1[i], first1[i], end1[i]);
    total[i] += count;
    marks[i] |= count != 0.0 ? bit : 0;
    most = std::max(most, count);
  }
  return most;
}

// The number of segments with crossings among a node's marks.
constexpr std::array<uint8_t, 64> kMarkedSegments = [] {
  std::array<uint8_t, 64> counts{};
  for (size_t m = 0; m < 64; ++m) counts[m] = static_cast<uint8_t>(std::popcount(m));
  return counts;
}();

void ReportCrossingBudget(int64_t budget) {
  AfxMessageBox(
      FormatC("The contour levels cross the grid more than %lld times, the crossings that %s allows "
              "one calculation; the calculation is refused. A larger contour step gives fewer.",
              static_cast<long long>(budget), MemoryBudgetText().c_str()));
}

}  // namespace

double TriLineMesh::CountRow(int r, const RowKeys& keys, std::vector<double>& totals,
                             std::vector<uint64_t>& marks) const {
  const size_t cols = static_cast<size_t>(cols_);
  totals.assign(cols, 0.0);
  marks.assign(cols, 0);
  if (cols == 0) return 0.0;
  double most = CountSegments(keys.here, keys.here, 1, cols - 1, 1 << 0, totals.data(), marks.data());
  if (r + 1 >= rows_) return most;
  most = std::max(most, CountSegments(keys.here, keys.next, 0, cols, 1 << 1, totals.data(), marks.data()));
  // The centres of a row are there from its first cell on.
  const size_t centres =
      r < centres_->Rows() ? std::min(cols - 1, static_cast<size_t>(std::max(centres_->Cols(), 0))) : 0;
  most = std::max(most, CountSegments(keys.middle, keys.here, 0, centres, 1 << 2, totals.data(), marks.data()));
  most = std::max(most, CountSegments(keys.middle, keys.here, 1, centres, 1 << 3, totals.data(), marks.data()));
  most = std::max(most, CountSegments(keys.middle, keys.next, 0, centres, 1 << 4, totals.data(), marks.data()));
  return std::max(most, CountSegments(keys.middle, keys.next, 1, centres, 1 << 5, totals.data(), marks.data()));
}

bool TriLineMesh::BuildCrossings(const LevelCounter& counter) {
  const int64_t budget = MemoryBudgetItems(kBytesPerCrossing);
  RowsBuild built = RowsBuild::kInOrder;
  try {
    built = BuildCrossingsByRows(counter, budget);
  } catch (const std::bad_alloc&) {
  }
  if (built == RowsBuild::kBuilt) return true;
  if (built == RowsBuild::kOverBudget) {
    ReportCrossingBudget(budget);
    return false;
  }
  std::fill(hasCrossings_.begin(), hasCrossings_.end(), 0);
  crossings_ = UnwrittenVector<LevelCrossing>();
  firstCrossings_ = UnwrittenVector<uint32_t>();
  return BuildCrossingsInOrder(counter, budget);
}

namespace {

// The positions of one grid row's points, beside their values and keys.
// The buffers of the fill are sized unwritten: each band of rows on the
// threads makes its own, and every value read is written first.
struct PointRow {
  UnwrittenVector<double> x, y;
};

// The first crossing of every segment of one row, kind after kind: the
// segment of kind k from node or centre c at k · cols + c.
struct FirstCrossings {
  UnwrittenVector<double> count, low, level, x, y;
};

// For each i < n, the segment from a's end i to b's end i + bOffset: its
// crossing count, the first key of its low end, and its first crossing's
// level and position, into out from place i on; the level and position are
// those of segments with crossings only. Four segments at a time in vector
// registers, each lane with the operations of CrossingCount, LevelAt and
// InterpolateLevelPoint; built for CPUs with and without AVX2, as
// CountSegments.
__attribute__((target_clones("avx2", "default"))) void FirstCrossingsOf(const KeyRow& a, const PointRow& pa,
                                                                        const KeyRow& b, const PointRow& pb,
                                                                        size_t bOffset, size_t n, double step,
                                                                        std::span<const float> levels,
                                                                        FirstCrossings& out, size_t at) {
  const double *z0 = a.z.data(), *first0 = a.first.data(), *end0 = a.end.data();
  const double *z1 = b.z.data() + bOffset, *first1 = b.first.data() + bOffset, *end1 = b.end.data() + bOffset;
  const double *x0 = pa.x.data(), *y0 = pa.y.data(), *x1 = pb.x.data() + bOffset, *y1 = pb.y.data() + bOffset;
  double *count = out.count.data() + at, *low = out.low.data() + at, *level = out.level.data() + at;
  double *x = out.x.data() + at, *y = out.y.data() + at;
  const bool stepLevels = levels.empty();
  const Doubles steps = {step, step, step, step}, zeros = {0.0, 0.0, 0.0, 0.0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Doubles counts, low0, low1;
    Masks rising;
    CrossingCountsInFours(z0 + i, first0 + i, end0 + i, z1 + i, first1 + i, end1 + i, counts, rising);
    std::memcpy(&low0, first0 + i, sizeof low0);
    std::memcpy(&low1, first1 + i, sizeof low1);
    const Doubles lows = reinterpret_cast<Doubles>((reinterpret_cast<Masks>(low0) & rising) |
                                                   (reinterpret_cast<Masks>(low1) & ~rising));
    std::memcpy(count + i, &counts, sizeof counts);
    std::memcpy(low + i, &lows, sizeof lows);
    if (stepLevels) {
      const Doubles levels4 = lows * steps + zeros * steps;
      std::memcpy(level + i, &levels4, sizeof levels4);
    }
  }
  for (; i < n; ++i) {
    count[i] = CrossingCount(z0[i], first0[i], end0[i], z1[i], first1[i], end1[i]);
    low[i] = z0[i] < z1[i] ? first0[i] : first1[i];
    if (stepLevels) level[i] = low[i] * step + 0.0 * step;
  }
  // A custom level is looked up for segments with crossings only: the low
  // key of the others may lie past the levels.
  if (!stepLevels)
    for (size_t j = 0; j < n; ++j)
      level[j] = count[j] != 0.0 ? static_cast<double>(levels[static_cast<size_t>(low[j])]) : 0.0;
  for (i = 0; i + 4 <= n; i += 4) {
    Doubles lo, hi, l, xa, ya, xb, yb;
    std::memcpy(&lo, z0 + i, sizeof lo);
    std::memcpy(&hi, z1 + i, sizeof hi);
    std::memcpy(&l, level + i, sizeof l);
    std::memcpy(&xa, x0 + i, sizeof xa);
    std::memcpy(&ya, y0 + i, sizeof ya);
    std::memcpy(&xb, x1 + i, sizeof xb);
    std::memcpy(&yb, y1 + i, sizeof yb);
    const Doubles xs = ((l - lo) * xb + (hi - l) * xa) / (hi - lo);
    const Doubles ys = ((l - lo) * yb + (hi - l) * ya) / (hi - lo);
    std::memcpy(x + i, &xs, sizeof xs);
    std::memcpy(y + i, &ys, sizeof ys);
  }
  for (; i < n; ++i) {
    const LinePoint p = InterpolateLevelPoint(level[i], x0[i], y0[i], z0[i], x1[i], y1[i], z1[i]);
    x[i] = p.x;
    y[i] = p.y;
  }
}

}  // namespace

// The positions of the three grid rows that the segments of node row r
// join, as KeysOfRow their values and keys.
struct TriLineMesh::RowPoints {
  PointRow here, next, middle;
};

void TriLineMesh::PointsOfRow(int r, bool continued, RowPoints& points) const {
  auto nodesOf = [this](int row, PointRow& out) {
    const std::span<const CGridNode> nodes = nodes_->Row(row);
    out.x.resize(nodes.size());
    out.y.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      out.x[i] = nodes[i].x;
      out.y[i] = nodes[i].y;
    }
  };
  if (continued)
    std::swap(points.here, points.next);
  else
    nodesOf(r, points.here);
  if (r + 1 >= rows_) return;
  nodesOf(r + 1, points.next);
  if (!Exists(r, 0, 2)) return;
  const size_t centres = static_cast<size_t>(centres_->Cols());
  points.middle.x.resize(centres);
  points.middle.y.resize(centres);
  for (size_t c = 0; c < centres; ++c) {
    const MeshPoint centre = (*centres_)(r, static_cast<int>(c));
    points.middle.x[c] = centre.x;
    points.middle.y[c] = centre.y;
  }
}

// The first crossings of every segment of node row r are worked out kind
// by kind, several segments at a time (most segments of a busy grid hold
// one crossing); then each marked segment takes its record and crossings,
// in the order of the segments, its further crossings one by one.
void TriLineMesh::FillMarkedRows(const LevelCounter& counter, size_t first, size_t end,
                                 const uint64_t* crossingsBefore, const uint64_t* recordsBefore) {
  const size_t cols = static_cast<size_t>(cols_);
  if (cols == 0) return;
  const SegmentIndex rowLength = static_cast<SegmentIndex>(cols_) * 6u;
  RowKeys keys;
  RowPoints points;
  FirstCrossings firsts;
  for (UnwrittenVector<double>* v : {&firsts.count, &firsts.low, &firsts.level, &firsts.x, &firsts.y})
    v->resize(6 * cols);
  for (size_t r = first; r < end; ++r) {
    const int row = static_cast<int>(r);
    KeysOfRow(counter, row, r > first, keys);
    PointsOfRow(row, r > first, points);
    auto kind = [&](int k, const KeyRow& a, const PointRow& pa, const KeyRow& b, const PointRow& pb,
                    size_t bOffset, size_t n) {
      FirstCrossingsOf(a, pa, b, pb, bOffset, n, counter.Step(), counter.Levels(), firsts,
                       static_cast<size_t>(k) * cols);
    };
    kind(0, keys.here, points.here, keys.here, points.here, 1, cols - 1);
    if (r + 1 < static_cast<size_t>(rows_)) {
      kind(1, keys.here, points.here, keys.next, points.next, 0, cols);
      if (Exists(row, 0, 2)) {
        const size_t centres = std::min(cols - 1, static_cast<size_t>(centres_->Cols()));
        kind(2, keys.middle, points.middle, keys.here, points.here, 0, centres);
        kind(3, keys.middle, points.middle, keys.here, points.here, 1, centres);
        kind(4, keys.middle, points.middle, keys.next, points.next, 0, centres);
        kind(5, keys.middle, points.middle, keys.next, points.next, 1, centres);
      }
    }
    size_t crossing = crossingsBefore[r], record = recordsBefore[r];
    const SegmentIndex rowFirst = Index(row, 0, 0), rowEnd = rowFirst + rowLength;
    for (SegmentIndex w = rowFirst / 64; w * uint64_t{64} < rowEnd; ++w) {
      // The word's bits of this row only: words may straddle rows.
      const uint64_t wordFirst = uint64_t{w} * 64;
      uint64_t bits = hasCrossings_[w];
      if (wordFirst < rowFirst) bits &= ~uint64_t{0} << (rowFirst - wordFirst);
      if (wordFirst + 64 > rowEnd) bits &= (uint64_t{1} << (rowEnd - wordFirst)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const SegmentIndex s = static_cast<SegmentIndex>(wordFirst) + static_cast<SegmentIndex>(std::countr_zero(bits));
        const SegmentIndex inRow = s - rowFirst;
        const size_t c = inRow / 6u, k = inRow % 6u, at = k * cols + c;
        firstCrossings_[record++] = static_cast<uint32_t>(crossing);
        crossings_[crossing++] = {s, 0, firsts.x[at], firsts.y[at], firsts.level[at]};
        const int64_t n = static_cast<int64_t>(firsts.count[at]);
        if (n == 1) continue;
        const int col = static_cast<int>(c), kindOf = static_cast<int>(k);
        const MeshPoint a = End0(row, col, kindOf), b = End1(row, col, kindOf);
        for (int64_t i = 1; i < n; ++i) {
          const double level = counter.LevelAt({firsts.low[at], 0.0}, i);
          const LinePoint p = LevelCrossingPoint(level, a, b);
          crossings_[crossing++] = {s, 0, p.x, p.y, level};
        }
      }
    }
  }
}

// The crossings of every row are counted first, on threads, marking the
// segments that have some; when no segment is refused, the arrays are made
// at their sizes and each band of rows fills its own part of them from the
// marked segments alone, so that they come out as the ordered build makes
// them. kInOrder when some segment is refused: the ordered build then
// reports it; kOverBudget when the crossings together pass the budget.
// Throws std::bad_alloc when memory runs out.
TriLineMesh::RowsBuild TriLineMesh::BuildCrossingsByRows(const LevelCounter& counter, int64_t budget) {
  const size_t rows = static_cast<size_t>(rows_);
  std::vector<uint64_t> crossingsBefore(rows + 1, 0), recordsBefore(rows + 1, 0);
  std::atomic<bool> refused{false};
  zfw::ParallelFor(rows, kRowsPerChunk, [&](size_t first, size_t end) {
    RowKeys keys;
    std::vector<double> totals;
    std::vector<uint64_t> marks;
    bool tooMany = false;
    // The bits of one word of the bit set, gathered before they are set:
    // neighbouring bands may share the word.
    size_t word = 0;
    uint64_t bits = 0;
    auto setBits = [&] {
      if (bits != 0) std::atomic_ref<uint64_t>(hasCrossings_[word]).fetch_or(bits, std::memory_order_relaxed);
      bits = 0;
    };
    for (size_t r = first; r < end; ++r) {
      KeysOfRow(counter, static_cast<int>(r), r > first, keys);
      const bool rowRefused =
          CountRow(static_cast<int>(r), keys, totals, marks) > static_cast<double>(kMaxCrossingsPerSegment);
      // Summed in doubles: a row's counts, each at most
      // kMaxCrossingsPerSegment unless the row is refused, add up exactly in
      // any order.
      double crossings = 0.0;
      uint64_t records = 0;
      SegmentIndex s = Index(static_cast<int>(r), 0, 0);
      for (size_t c = 0; c < marks.size(); ++c, s += 6) {
        crossings += totals[c];
        const uint64_t segments = marks[c];
        records += kMarkedSegments[segments];
        if (s / 64 != word) {
          setBits();
          word = s / 64;
        }
        bits |= segments << (s % 64);
        // A node's six bits may reach into the next word.
        if (s % 64 > 58 && (segments >> (64 - s % 64)) != 0) {
          setBits();
          word = s / 64 + 1;
          bits = segments >> (64 - s % 64);
        }
      }
      tooMany |= rowRefused;
      // A refused row's sum may be beyond any count; the build goes in
      // order then.
      crossingsBefore[r + 1] = rowRefused ? 0 : static_cast<uint64_t>(crossings);
      recordsBefore[r + 1] = records;
    }
    setBits();
    if (tooMany) refused = true;
  });
  for (size_t r = 0; r < rows; ++r) {
    crossingsBefore[r + 1] += crossingsBefore[r];
    recordsBefore[r + 1] += recordsBefore[r];
  }
  if (refused || crossingsBefore[rows] > UINT32_MAX) return RowsBuild::kInOrder;
  if (crossingsBefore[rows] > static_cast<uint64_t>(budget)) return RowsBuild::kOverBudget;
  // Sized unwritten: the bands below write every record and crossing, each
  // band its own pages first.
  crossings_.resize(crossingsBefore[rows]);
  firstCrossings_.resize(recordsBefore[rows] + 1);
  firstCrossings_.back() = static_cast<uint32_t>(crossingsBefore[rows]);
  zfw::ParallelFor(rows, kRowsPerChunk, [&](size_t first, size_t end) {
    FillMarkedRows(counter, first, end, crossingsBefore.data(), recordsBefore.data());
  });
  return RowsBuild::kBuilt;
}

// The crossings segment after segment, each refused segment reported in
// turn; a lack of memory stops the build with the segments built so far.
// False, with a message, at the first segment whose crossings pass the
// budget.
bool TriLineMesh::BuildCrossingsInOrder(const LevelCounter& counter, int64_t budget) {
  struct OverBudget {};
  int r = 0, c = 0, k = 0;
  auto add = [&](int col, int kind, SegmentIndex s, const auto& a, const LevelKey& ka, const auto& b,
                 const LevelKey& kb) {
    c = col;
    k = kind;
    const double n = CrossingCount(a.z, ka, b.z, kb);
    if (n == 0.0) return;
    if (n > static_cast<double>(kMaxCrossingsPerSegment) ||
        crossings_.size() + static_cast<size_t>(n) > UINT32_MAX) {
      AfxMessageBox(FormatC("%f %f %f %lld CInser error", a.z, b.z, counter.Step(),
                            n < 9.2e18 ? static_cast<long long>(n) : LLONG_MAX));
      return;
    }
    if (static_cast<double>(crossings_.size()) + n > static_cast<double>(budget)) throw OverBudget{};
    const LevelKey& low = a.z < b.z ? ka : kb;
    for (int64_t i = 0; i < static_cast<int64_t>(n); ++i) {
      const double level = counter.LevelAt(low, i);
      const LinePoint p = LevelCrossingPoint(level, a, b);
      crossings_.push_back({s, 0, p.x, p.y, level});
    }
    // The last entry, the end of the crossings so far, is this segment's
    // first position once the new end follows it.
    firstCrossings_.push_back(static_cast<uint32_t>(crossings_.size()));
    hasCrossings_[s / 64] |= uint64_t{1} << (s % 64);
  };

  try {
    firstCrossings_.push_back(0);
    RowKeys keys;
    for (r = 0; r < rows_; ++r) {
      c = k = 0;
      KeysOfRow(counter, r, r > 0, keys);
      ForEachSegmentOfRow(r, keys, add);
    }
  } catch (const OverBudget&) {
    ReportCrossingBudget(budget);
    return false;
  } catch (const std::bad_alloc&) {
    // Building stops; the segments built so far keep their crossings.
    if (static_cast<int64_t>(rows_) * cols_ > 20000)
      AfxMessageBox("out of memory.");
    else
      AfxMessageBox(
          FormatC("no.testId:%d 1277 row %d %d -- col %d %d", StageNumber(r, c, k), rows_, r, cols_, c));
  }
  return true;
}

// The stage reached on node (r, c) at segment k: raised by one before each
// of a node's first two segments from the value of the node built before,
// 10 for the centre segments of a node inside the grid, 20 after a node on
// the last row or column.
int TriLineMesh::StageNumber(int r, int c, int k) const {
  if (k >= 2) return 10;
  if (r == 0 && c == 0) return k + 1;
  const int pr = c > 0 ? r : r - 1, pc = c > 0 ? c - 1 : cols_ - 1;
  return (Exists(pr, pc, 2) ? 10 : 20) + k + 1;
}
