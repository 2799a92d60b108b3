#include "components/display/segment_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <immintrin.h>
#include <tuple>
#include <utility>

#include "components/display/crowded_windows.h"
#include "components/display/parallel_for.h"

namespace display {

namespace {

void Append(Crowding& to, const Crowding& from) {
  to.segments.insert(to.segments.end(), from.segments.begin(), from.segments.end());
  to.linePairs.insert(to.linePairs.end(), from.linePairs.begin(), from.linePairs.end());
}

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

// A segment's box: its least x and y, and its greatest, as doubles.
struct SegmentBox {
  __m128d low, high;
};

// The box of the segment from ends[0] to ends[1], both ends at once and
// without a branch: the least and the greatest of 4-byte reals are those
// of their doubles.
inline SegmentBox BoxOf(const FloatXY* ends) {
  __m128 both;
  std::memcpy(&both, ends, sizeof both);
  const __m128 second = _mm_movehl_ps(both, both);
  return {_mm_cvtps_pd(_mm_min_ps(both, second)), _mm_cvtps_pd(_mm_max_ps(both, second))};
}

// Up to this many segments of a cell are paired by masks of a word.
constexpr size_t kMostMasked = 64;

// The sides of the boxes of a cell's segments as 4-byte reals, with room
// for the reads past the last that eight at a time make. The low sides are
// the points' own; the high sides are widened in doubles and rounded.
// Rounding keeps a high side's order with any 4-byte real, so a high side
// below a low one here is below it in doubles too: boxes apart here are
// apart in doubles, and only boxes that touch here may be apart there.
struct CellSides {
  alignas(32) float left[kMostMasked + 7], right[kMostMasked + 7], bottom[kMostMasked + 7], top[kMostMasked + 7];
};

// Per segment s of n: the segments after it whose boxes overlap its own in
// 4-byte reals, a bit each, eight boxes at a time: every pair that overlaps
// in doubles, and the rare one that only touches in rounded sides. The
// sides past the last box are read and masked off.
__attribute__((target_clones("avx2", "default"))) void OverlapMasks(const CellSides& sides, size_t n,
                                                                    uint64_t* near) {
  using Eight = float __attribute__((vector_size(32)));
  using EightMask = int32_t __attribute__((vector_size(32)));
  const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  for (size_t s = 0; s + 1 < n; ++s) {
    const Eight sLeft = Eight{} + sides.left[s], sRight = Eight{} + sides.right[s];
    const Eight sBottom = Eight{} + sides.bottom[s], sTop = Eight{} + sides.top[s];
    uint64_t apart = 0;
    for (size_t t = (s + 1) & ~size_t{7}; t < n; t += 8) {
      Eight left, right, bottom, top;
      std::memcpy(&left, sides.left + t, sizeof left);
      std::memcpy(&right, sides.right + t, sizeof right);
      std::memcpy(&bottom, sides.bottom + t, sizeof bottom);
      std::memcpy(&top, sides.top + t, sizeof top);
      const EightMask lanes = (sRight < left) | (right < sLeft) | (sTop < bottom) | (top < sBottom);
      // A bit for each lane set, four lanes at a time.
      __m128 low, high;
      std::memcpy(&low, &lanes, sizeof low);
      std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + sizeof low, sizeof high);
      apart |= static_cast<uint64_t>(_mm_movemask_ps(low) | _mm_movemask_ps(high) << 4) << t;
    }
    near[s] = ~apart & all & ~((uint64_t{2} << s) - 1);
  }
}

// Up to this many segments of a cell are paired in registers where the
// processor has AVX2, eight boxes a vector, as OverlapMasks pairs them.
constexpr size_t kMostInRegisters = 16;
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The sides of eight boxes, a lane each, as CellSides holds them.
struct EightSides {
  __m256 left, right, bottom, top;
};

// The high sides of eight boxes widened in doubles and rounded.
__attribute__((target("avx2"))) inline __m256 WidenedHigh(__m256 high, __m256d widen) {
  const __m128 low4 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(high)), widen));
  const __m128 high4 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(high, 1)), widen));
  return _mm256_set_m128(high4, low4);
}

// The ends a–b of segment k of n, as x and y of a, then of b.
template <class Record>
__attribute__((target("avx2"))) inline __m128 EndsOf(const Record* filed, size_t k, size_t n) {
  __m128 ends;
  std::memcpy(&ends, &filed[std::min(k, n - 1)].a, sizeof ends);
  return ends;
}

// The sides of the boxes of segments first … first + 7 of n; the lanes past
// the last segment repeat it.
template <class Record>
__attribute__((target("avx2"))) inline EightSides SidesOfEight(const Record* filed, size_t first, size_t n,
                                                               __m256d widen) {
  const __m256 p0 = _mm256_set_m128(EndsOf(filed, first + 4, n), EndsOf(filed, first, n));
  const __m256 p1 = _mm256_set_m128(EndsOf(filed, first + 5, n), EndsOf(filed, first + 1, n));
  const __m256 p2 = _mm256_set_m128(EndsOf(filed, first + 6, n), EndsOf(filed, first + 2, n));
  const __m256 p3 = _mm256_set_m128(EndsOf(filed, first + 7, n), EndsOf(filed, first + 3, n));
  // Transposed, a coordinate a vector: a's x and y of two segments, then b's.
  const __m256d a01 = _mm256_castps_pd(_mm256_unpacklo_ps(p0, p1));
  const __m256d a23 = _mm256_castps_pd(_mm256_unpacklo_ps(p2, p3));
  const __m256d b01 = _mm256_castps_pd(_mm256_unpackhi_ps(p0, p1));
  const __m256d b23 = _mm256_castps_pd(_mm256_unpackhi_ps(p2, p3));
  const __m256 ax = _mm256_castpd_ps(_mm256_unpacklo_pd(a01, a23));
  const __m256 ay = _mm256_castpd_ps(_mm256_unpackhi_pd(a01, a23));
  const __m256 bx = _mm256_castpd_ps(_mm256_unpacklo_pd(b01, b23));
  const __m256 by = _mm256_castpd_ps(_mm256_unpackhi_pd(b01, b23));
  return {_mm256_min_ps(ax, bx), WidenedHigh(_mm256_max_ps(ax, bx), widen), _mm256_min_ps(ay, by),
          WidenedHigh(_mm256_max_ps(ay, by), widen)};
}

// Every side with lane k taken from lane at[k].
__attribute__((target("avx2"))) inline EightSides Permuted(const EightSides& e, __m256i at) {
  return {_mm256_permutevar8x32_ps(e.left, at), _mm256_permutevar8x32_ps(e.right, at),
          _mm256_permutevar8x32_ps(e.bottom, at), _mm256_permutevar8x32_ps(e.top, at)};
}

// Lane `lane` of every side in all eight lanes.
__attribute__((target("avx2"))) inline EightSides Broadcast(const EightSides& e, size_t lane) {
  return Permuted(e, _mm256_set1_epi32(static_cast<int>(lane)));
}

// The sides of e with lane k moved to lane k − by (mod 8).
__attribute__((target("avx2"))) inline EightSides Rotated(const EightSides& e, int by) {
  return Permuted(e, _mm256_and_si256(_mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                       _mm256_set1_epi32(by)),
                                      _mm256_set1_epi32(7)));
}

// The lanes of eight that hold the bits of `lanes`, moved as Rotated moves them.
inline uint32_t RotatedLanes(uint32_t lanes, int by) { return ((lanes >> by) | (lanes << (8 - by))) & 0xFF; }

// Bit k: segment k + 1 of n is the next one of segment k's line.
template <class Record>
inline uint32_t JoinedToNext(const Record* filed, size_t n) {
  static_assert(sizeof(SegmentRef) == sizeof(uint64_t));
  uint32_t joined = 0;
  uint64_t ref;
  std::memcpy(&ref, &filed[0].ref, sizeof ref);
  for (size_t k = 0; k + 1 < n; ++k) {
    uint64_t next;
    std::memcpy(&next, &filed[k + 1].ref, sizeof next);
    // The index in the high half, the line in the low one.
    joined |= static_cast<uint32_t>(next == ref + (uint64_t{1} << 32)) << k;
    ref = next;
  }
  return joined;
}

// A bit for each of the boxes in t apart from the box in every lane of s.
__attribute__((target("avx2"))) inline uint32_t ApartBits(const EightSides& s, const EightSides& t) {
  const __m256 x =
      _mm256_or_ps(_mm256_cmp_ps(s.right, t.left, _CMP_LT_OS), _mm256_cmp_ps(t.right, s.left, _CMP_LT_OS));
  const __m256 y =
      _mm256_or_ps(_mm256_cmp_ps(s.top, t.bottom, _CMP_LT_OS), _mm256_cmp_ps(t.top, s.bottom, _CMP_LT_OS));
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(x, y)));
}

// Whether two of the boxes of eight (lanes holds those of segments; rotated
// by 1, the pair of lane k and the next one of its line is left out of
// joined's lanes) overlap: each lane against the lane `by` further on.
__attribute__((target("avx2"))) inline uint32_t OverlapsInRotations(const EightSides& e, uint32_t lanes,
                                                                    uint32_t joined) {
  uint32_t overlap = 0;
  // Lanes four apart meet twice, in lane k and in lane k + 4.
  for (int by = 1; by <= 4; ++by) {
    const uint32_t met = ~ApartBits(e, Rotated(e, by)) & lanes & RotatedLanes(lanes, by);
    overlap |= by == 1 ? met & ~joined : met;
  }
  return overlap;
}

// For 2 … kMostInRegisters segments filed with their ends, whether the
// masks that the sides and OverlapMasks give hold a pair other than a
// segment and the next one of its line filed after it; if so, the sides
// and the masks. The boxes are kept in registers, and every pair is first
// looked at in one lane of a rotation of eight.
template <class Record>
__attribute__((target("avx2"))) bool OverlapMasksInRegisters(const Record* filed, size_t n, double tol,
                                                             CellSides& sides, uint64_t* near) {
  const __m256d widen = _mm256_set1_pd(tol);
  const size_t groups = (n + 7) / 8;
  EightSides group[kMostInRegisters / 8];
  for (size_t g = 0; g < groups; ++g) group[g] = SidesOfEight(filed, 8 * g, n, widen);
  // Rotated by 1, lane k of the first eight meets segment k + 1 (lane 7
  // meets segment 8, of the second eight), and lane k of the second eight
  // meets segment 9 + k.
  const uint32_t joined = JoinedToNext(filed, n);
  const uint32_t first = n >= 8 ? 0xFF : (1u << n) - 1, second = n > 8 ? (1u << (n - 8)) - 1 : 0;
  uint32_t overlap = OverlapsInRotations(group[0], first, joined & 0x7F);
  if (groups > 1) {
    overlap |= OverlapsInRotations(group[1], second, (joined >> 8) & 0x7F);
    for (int by = 0; by < 8; ++by) {
      const uint32_t across = ~ApartBits(group[0], Rotated(group[1], by)) & RotatedLanes(second, by);
      overlap |= by == 1 ? across & ~(joined & 0x80) : across;
    }
  }
  if (overlap == 0) return false;
  for (size_t g = 0; g < groups; ++g) {
    _mm256_storeu_ps(sides.left + 8 * g, group[g].left);
    _mm256_storeu_ps(sides.right + 8 * g, group[g].right);
    _mm256_storeu_ps(sides.bottom + 8 * g, group[g].bottom);
    _mm256_storeu_ps(sides.top + 8 * g, group[g].top);
  }
  const uint64_t all = (uint64_t{1} << n) - 1;
  for (size_t s = 0; s + 1 < n; ++s) {
    const EightSides one = Broadcast(group[s / 8], s % 8);
    uint64_t apart = 0;
    for (size_t g = s / 8; g < groups; ++g) apart |= uint64_t{ApartBits(one, group[g])} << (8 * g);
    near[s] = ~apart & all & ~((uint64_t{2} << s) - 1);
  }
  return true;
}

}  // namespace

SegmentIndex::SegmentIndex(const std::vector<PreparedLine>& lines, const GridRectangle& r, double pad,
                           Crowding* crowding)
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
  } else {
    // About two segments per cell, and no more cells than segments.
    const double width = std::max(r.x1 - r.x0, 1e-300), height = std::max(r.y1 - r.y0, 1e-300);
    cell_ = std::sqrt(width * height * 2 / static_cast<double>(segments));
    cell_ = std::max({cell_, width / 8192, height / 8192});
    origin_ = {r.x0, r.y0};
    nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
    ny_ = std::max(1, static_cast<int>(height / cell_) + 1);
    cells_ = static_cast<size_t>(nx_) * ny_;
    std::vector<Crowding> folds;
    FileSegments(pad, crowding, folds);
    for (const Crowding& task : folds) Append(*crowding, task);
  }
}

// The segments of a stretch of a line, and the rows of cells they reach.
struct SegmentIndex::Stretch {
  int32_t line, first, end;  // segments first … end − 1
  int rowFirst, rowLast;
};

// What one worker keeps from band to band.
struct SegmentIndex::BandBuffers {
  // The band's segments in the order of their cells: a large copy is
  // mapped apart from the heap, so that it goes back whole when the index
  // is built.
  UnwrittenVector<Filed> filed;
  CellSides sides;
  std::vector<CellBox> boxes;
  std::vector<std::pair<double, uint32_t>> byLeft;
};

// Every band a stretch reaches files at least one of its segments, so where
// the stretches reach more bands than the index may hold entries, the index
// is refused before the bands' lists of stretches are made: they would take
// more memory than the index, and more entries than 32 bits count. The
// refusal names the entries that filing would have made.
void SegmentIndex::RefuseWhereStretchesReachTooFar(std::span<const Stretch> stretches, int rowsPerBand,
                                                   double pad) const {
  uint64_t reaches = 0;
  for (const Stretch& s : stretches) reaches += s.rowLast / rowsPerBand - s.rowFirst / rowsPerBand + 1;
  if (reaches <= MaxIndexEntries(static_cast<uint64_t>(segments_))) return;
  uint64_t entries = 0;
  for (const PreparedLine& line : lines_)
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
      const XY a = line.points[i], b = line.points[i + 1];
      const uint64_t rows = CellY(std::max(a.y, b.y) + pad) - CellY(std::min(a.y, b.y) - pad) + 1;
      const uint64_t columns = CellX(std::max(a.x, b.x) + pad) - CellX(std::min(a.x, b.x) - pad) + 1;
      entries += rows * columns;
    }
  CheckIndexBudget(std::max(entries, reaches), static_cast<uint64_t>(segments_));
}

// A counting sort of the segments into their cells, in line order, so that
// every cell lists its segments by line and index. Bands of cell rows are
// counted and filled on several threads, each band going through the
// stretches of lines that reach its rows and writing only its own cells.
// Filling puts each band's segments with their points in a buffer of its
// own, writes its entries from there at once, and judges its crowding there
// while the points are at hand.
void SegmentIndex::FileSegments(double pad, Crowding* crowding, std::vector<Crowding>& folds) {
  constexpr int32_t kSegmentsPerStretch = 64;
  std::vector<size_t> firstStretch(lines_.size() + 1, 0);
  for (size_t l = 0; l < lines_.size(); ++l) {
    const size_t n = lines_[l].points.size() - 1;
    firstStretch[l + 1] = firstStretch[l] + (n + kSegmentsPerStretch - 1) / kSegmentsPerStretch;
  }
  std::vector<Stretch> stretches(firstStretch.back());
  // The joints of a line are judged right after its stretches are made,
  // while its points are still in cache: a busy grid's lines are read from
  // memory once for both.
  constexpr size_t kLinesPerChunk = 256;
  folds.resize(crowding ? (lines_.size() + kLinesPerChunk - 1) / kLinesPerChunk : 0);
  ParallelFor(lines_.size(), kLinesPerChunk, [&](size_t begin, size_t end) {
    for (size_t l = begin; l < end; ++l) {
      const std::span<const FloatXY> p = lines_[l].points;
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
      if (crowding) FindFoldsAtJoints(static_cast<int32_t>(l), pad, folds[l / kLinesPerChunk]);
    }
  });
  // Each band's stretches, in line order.
  constexpr int kRowsPerBand = 8;
  const size_t bands = static_cast<size_t>((ny_ + kRowsPerBand - 1) / kRowsPerBand);
  RefuseWhereStretchesReachTooFar(stretches, kRowsPerBand, pad);
  std::vector<uint32_t> bandStretchStart(bands + 2, 0);
  for (const Stretch& s : stretches)
    for (int b = s.rowFirst / kRowsPerBand; b <= s.rowLast / kRowsPerBand; ++b) ++bandStretchStart[b + 2];
  for (size_t b = 2; b < bands + 2; ++b) bandStretchStart[b] += bandStretchStart[b - 1];
  std::vector<uint32_t> bandStretches(bandStretchStart[bands + 1]);
  for (uint32_t k = 0; k < stretches.size(); ++k)
    for (int b = stretches[k].rowFirst / kRowsPerBand; b <= stretches[k].rowLast / kRowsPerBand; ++b)
      bandStretches[bandStretchStart[b + 1]++] = k;
  auto cellsOfBand = [&](size_t band) {
    const size_t first = band * kRowsPerBand * static_cast<size_t>(nx_);
    return std::pair{first, std::min(cells_, first + kRowsPerBand * static_cast<size_t>(nx_))};
  };
  // Calls visit(cx0, cx1, cy0, cy1, line, index, points of the segment) for
  // every segment whose widened box reaches rows row0 … row1, with the box's
  // cells clamped to those rows, in line order.
  auto forBoxesInBand = [&](size_t band, int row0, int row1, auto&& visit) {
    // In locals, since what visit() writes could alias the members.
    const int nx = nx_, ny = ny_;
    // CellX and CellY of the widened box's corners, x and y side by side.
    const __m128d origin = _mm_set_pd(origin_.y, origin_.x), cell = _mm_set1_pd(cell_), widen = _mm_set1_pd(pad);
    auto cellsOf = [&](__m128d corner, int& cx, int& cy) {
      const __m128i cells = _mm_cvttpd_epi32(_mm_div_pd(_mm_sub_pd(corner, origin), cell));
      cx = std::clamp(_mm_cvtsi128_si32(cells), 0, nx - 1);
      cy = std::clamp(_mm_cvtsi128_si32(_mm_shuffle_epi32(cells, 1)), 0, ny - 1);
    };
    for (uint32_t k = bandStretchStart[band]; k < bandStretchStart[band + 1]; ++k) {
      const Stretch& stretch = stretches[bandStretches[k]];
      const std::span<const FloatXY> p = lines_[stretch.line].points;
      for (int32_t i = stretch.first; i < stretch.end; ++i) {
        const SegmentBox box = BoxOf(&p[i]);
        int cx0, cy0, cx1, cy1;
        cellsOf(_mm_sub_pd(box.low, widen), cx0, cy0);
        cellsOf(_mm_add_pd(box.high, widen), cx1, cy1);
        cy0 = std::max(row0, cy0), cy1 = std::min(row1, cy1);
        if (cy0 > cy1) continue;
        visit(cx0, cx1, cy0, cy1, stretch.line, i, &p[i]);
      }
    }
  };
  // Calls file(cell, line, index, points of the segment) for every cell
  // cellFirst … cellEnd − 1 of the band that a segment is filed in, in line
  // order.
  auto forCellsInBand = [&](size_t band, size_t cellFirst, size_t cellEnd, auto&& file) {
    const int nx = nx_;
    const int row0 = static_cast<int>(cellFirst / nx), row1 = static_cast<int>((cellEnd - 1) / nx);
    forBoxesInBand(band, row0, row1,
                   [&](int cx0, int cx1, int cy0, int cy1, int32_t line, int32_t i, const FloatXY* p) {
                     for (int cy = cy0; cy <= cy1; ++cy)
                       for (int cx = cx0; cx <= cx1; ++cx)
                         if (const size_t c = static_cast<size_t>(cy) * nx + cx; c >= cellFirst && c < cellEnd)
                           file(c, line, i, p);
                   });
  };
  // Cell c's entries are counted in slot c + 2; summed up, slot c + 1 holds
  // where the cell's entries start, and filling moves it on to where they
  // end, which is where cell c + 1 starts.
  start_ = MakeHugePageArray<uint32_t>(cells_ + 2);
  start_[0] = start_[1] = 0;
  // Counts a band's entries into its slots; its entries and its pairs,
  // summed apart, since the bands' totals share cache lines.
  auto countBand = [&](size_t band) {
    const auto [first, last] = cellsOfBand(band);
    std::fill(start_.get() + first + 2, start_.get() + last + 2, 0u);
    forCellsInBand(band, first, last, [&](size_t c, int32_t, int32_t, const FloatXY*) { ++start_[c + 2]; });
    return SumBandCounts(first, last);
  };
  // Sums a counted band's slots up from where its entries start.
  auto placeBand = [&](size_t band, uint64_t offset) {
    const auto [first, last] = cellsOfBand(band);
    uint32_t sum = static_cast<uint32_t>(offset);
    for (size_t k = first + 2; k < last + 2; ++k) sum = start_[k] += sum;
  };
  // Writes the entries of cells runFirst … runEnd − 1, filed (from entry
  // offset on) in the order of their cells, and judges the crowding there.
  auto writeAndJudge = [&](size_t runFirst, size_t runEnd, uint64_t offset, std::span<const Filed> filed,
                           BandBuffers& buffers, Crowding* found) {
    uint32_t* e = entries_.get() + offset;
    for (const Filed& f : filed) *e++ = firstSegment_[f.ref.line] + static_cast<uint32_t>(f.ref.index);
    if (!found) return;
    for (size_t c = runFirst, cellBegin = offset; c < runEnd; cellBegin = start_[c + 1], ++c) {
      // Most cells of a busy grid hold no pair.
      if (start_[c + 1] - cellBegin < 2) continue;
      const std::span<const Filed> in(filed.data() + (cellBegin - offset), start_[c + 1] - cellBegin);
      FindCrowdingInCell(static_cast<int>(c % nx_), static_cast<int>(c / nx_), pad, in, buffers, *found);
    }
  };
  // A worker's copy of the segments stays small even where a band holds
  // most of them (a plane much wider than high has a few rows of cells).
  constexpr uint64_t kMostFiledAtOnce = uint64_t{1} << 20;
  // Fills a placed band whose entries end at bandEnd, walking it again.
  auto fillBand = [&](size_t band, uint64_t bandEnd, BandBuffers& buffers, Crowding* found) {
    const auto [first, last] = cellsOfBand(band);
    // Where a cell's entries end. The cell after the band is another
    // band's, filled at the same time.
    auto endOf = [&, last = last](size_t c) -> uint64_t { return c + 1 == last ? bandEnd : start_[c + 2]; };
    // The band's cells a run at a time, each run of at most
    // kMostFiledAtOnce entries unless it is one cell.
    for (size_t runFirst = first, runEnd; runFirst < last; runFirst = runEnd) {
      const uint64_t offset = start_[runFirst + 1];
      for (runEnd = runFirst + 1; runEnd < last && endOf(runEnd) - offset <= kMostFiledAtOnce;) ++runEnd;
      UnwrittenVector<Filed>& filed = buffers.filed;
      filed.resize(endOf(runEnd - 1) - offset);
      forCellsInBand(band, runFirst, runEnd, [&](size_t c, int32_t line, int32_t i, const FloatXY* p) {
        filed[start_[c + 1]++ - offset] = {p[0], p[1], {line, i}};
      });
      writeAndJudge(runFirst, runEnd, offset, filed, buffers, found);
    }
  };
  const size_t workers = WorkerCount(bands, 1);
  if (workers == 1) {
    FileBandsInTurn(bands, countBand, placeBand, writeAndJudge, fillBand, forBoxesInBand, cellsOfBand,
                    crowding);
    return;
  }
  std::vector<uint64_t> bandEntries(bands + 1, 0);
  std::vector<int64_t> bandPairs(bands, 0);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band) std::tie(bandEntries[band], bandPairs[band]) = countBand(band);
  });
  for (int64_t pairs : bandPairs) pairsToJudge_ += pairs;
  uint64_t entries = 0;
  for (uint64_t& n : bandEntries) entries += std::exchange(n, entries);  // becomes the band's first entry
  CheckIndexBudget(entries, static_cast<uint64_t>(segments_));
  if (crowding) CheckCrowdingBudget(pairsToJudge_, segments_);
  ParallelFor(bands, 1, [&](size_t begin, size_t end) {
    for (size_t band = begin; band < end; ++band) placeBand(band, bandEntries[band]);
  });
  entries_ = MakeHugePageArray<uint32_t>(entries);
  std::vector<Crowding> found(crowding ? bands : 0);
  std::vector<BandBuffers> buffersOf(workers);
  std::atomic<size_t> nextBand{0};
  ParallelFor(workers, 1, [&](size_t begin, size_t end) {
    for (size_t w = begin; w < end; ++w)
      for (size_t band; (band = nextBand++) < bands;)
        fillBand(band, bandEntries[band + 1], buffersOf[w], crowding ? &found[band] : nullptr);
  });
  if (crowding)
    for (const Crowding& band : found) Append(*crowding, band);
}

std::pair<uint64_t, int64_t> SegmentIndex::SumBandCounts(size_t first, size_t last) const {
  uint64_t filed = 0;
  int64_t pairs = 0;
  for (size_t k = first + 2; k < last + 2; ++k) {
    const int64_t n = start_[k];
    filed += n;
    pairs += n * (n - 1) / 2;
  }
  return {filed, pairs};
}

// On one worker the bands are filed in turn, so each starts where the one
// before ended: a band is walked once, its segments gathered with their
// cells and sorted into the cells here, unless it holds more than a
// worker's copy may. The entries are allocated for as many as the index may
// hold, and only those filed are written. Where a band takes the entries
// or the pairs beyond their bounds, the rest are counted, so that the
// refusal names the same totals as counting them all first would.
template <class CountBand, class PlaceBand, class WriteAndJudge, class FillBand, class ForBoxesInBand,
          class CellsOfBand>
void SegmentIndex::FileBandsInTurn(size_t bands, CountBand& countBand, PlaceBand& placeBand,
                                   WriteAndJudge& writeAndJudge, FillBand& fillBand,
                                   ForBoxesInBand& forBoxesInBand, CellsOfBand& cellsOfBand, Crowding* crowding) {
  // Gathered, a segment takes 28 bytes and then 24 more sorted: bands of
  // busy grids up to 4000² rows hold fewer.
  constexpr size_t kMostGathered = size_t{1} << 18;
  const uint64_t mostEntries = MaxIndexEntries(static_cast<uint64_t>(segments_));
  entries_ = MakeHugePageArray<uint32_t>(mostEntries);
  struct Gathered {
    uint32_t cell;  // in the band
    Filed filed;
  };
  UnwrittenVector<Gathered> gathered(kMostGathered);
  BandBuffers buffers;
  // In a local, since what the walk writes could alias the members.
  const uint32_t nx = static_cast<uint32_t>(nx_);
  uint64_t entries = 0;
  for (size_t band = 0; band < bands; ++band) {
    const auto [first, last] = cellsOfBand(band);
    const size_t bandFirst = first;
    // Written through a pointer, with nothing called, so that the walk
    // keeps its state in registers.
    Gathered* const out = gathered.data();
    size_t filed = 0;
    forBoxesInBand(band, static_cast<int>(first / nx), static_cast<int>((last - 1) / nx),
                   [&](int cx0, int cx1, int cy0, int cy1, int32_t line, int32_t i, const FloatXY* p) {
                     Gathered g{static_cast<uint32_t>(static_cast<size_t>(cy0) * nx + cx0 - bandFirst),
                                {p[0], p[1], {line, i}}};
                     const uint32_t dx = cx1 - cx0, dy = cy1 - cy0;
                     if ((dx | dy) <= 1 && filed + 4 <= kMostGathered) {
                       // Most boxes reach one cell, or two or four side by
                       // side: all four are written, a cell not reached
                       // written over by the next, with no branch to guess.
                       out[filed] = g, filed += 1, ++g.cell;
                       out[filed] = g, filed += dx, g.cell += nx - 1;
                       out[filed] = g, filed += dy, ++g.cell;
                       out[filed] = g, filed += dx & dy;
                       return;
                     }
                     for (uint32_t row = 0; row <= dy; ++row)
                       for (uint32_t column = 0; column <= dx; ++column, ++filed)
                         if (filed < kMostGathered) {
                           out[filed] = g;
                           out[filed].cell += row * nx + column;
                         }
                   });
    const bool overflowed = filed > kMostGathered;
    std::pair<uint64_t, int64_t> counted;
    if (overflowed) {
      counted = countBand(band);
    } else {
      std::fill(start_.get() + first + 2, start_.get() + last + 2, 0u);
      for (size_t k = 0; k < filed; ++k) ++start_[first + 2 + out[k].cell];
      counted = SumBandCounts(first, last);
    }
    const auto [bandEntries, bandPairs] = counted;
    if (bandEntries > mostEntries - entries ||
        (crowding && pairsToJudge_ + bandPairs > MaxCrowdingPairs(segments_))) {
      uint64_t allEntries = entries + bandEntries;
      int64_t allPairs = pairsToJudge_ + bandPairs;
      for (size_t rest = band + 1; rest < bands; ++rest) {
        const auto [restEntries, restPairs] = countBand(rest);
        allEntries += restEntries, allPairs += restPairs;
      }
      CheckIndexBudget(allEntries, static_cast<uint64_t>(segments_));
      CheckCrowdingBudget(allPairs, segments_);
    }
    pairsToJudge_ += bandPairs;
    placeBand(band, entries);
    Crowding* found = crowding;
    if (overflowed) {
      fillBand(band, entries + bandEntries, buffers, found);
    } else {
      UnwrittenVector<Filed>& sorted = buffers.filed;
      sorted.resize(filed);
      for (size_t k = 0; k < filed; ++k) sorted[start_[first + 1 + out[k].cell]++ - entries] = out[k].filed;
      writeAndJudge(first, last, entries, sorted, buffers, found);
    }
    entries += bandEntries;
  }
}

int SegmentIndex::CellX(double x) const {
  return std::clamp(static_cast<int>((x - origin_.x) / cell_), 0, nx_ - 1);
}
int SegmentIndex::CellY(double y) const {
  return std::clamp(static_cast<int>((y - origin_.y) / cell_), 0, ny_ - 1);
}

bool SegmentIndex::Neighbours(SegmentRef s, SegmentRef t) const {
  if (s.line != t.line) return false;
  const int32_t gap = std::abs(s.index - t.index);
  return gap == 1 || (lines_[s.line].closed && gap == static_cast<int32_t>(lines_[s.line].points.size()) - 2);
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

void SegmentIndex::FindCrowdingInCell(int cx, int cy, double tol, std::span<const Filed> filed,
                                      BandBuffers& buffers, Crowding& crowding) const {
  // Joined segments are judged at their joint, so a cell of one segment,
  // or of two joined ones, holds no pair to judge.
  if (filed.size() < 2 || (filed.size() == 2 && Neighbours(filed[0].ref, filed[1].ref))) return;
  const double tol2 = tol * tol;
  // Pairs whose boxes, widened by tol, overlap; s and t are places in filed,
  // sLow and tLow the low corners of their boxes.
  auto judge = [&](size_t s, size_t t, XY sLow, XY tLow) {
    const Filed &first = filed[s], &second = filed[t];
    // Joined segments are judged at their joint, apart; any other pair
    // once, in the cell of the low corner of the overlap of their widened
    // boxes (both segments are filed there).
    if (Neighbours(first.ref, second.ref)) return;
    if (CellX(std::max(sLow.x, tLow.x) - tol) != cx || CellY(std::max(sLow.y, tLow.y) - tol) != cy) return;
    if (!(SegmentDistance2(first.a, first.b, second.a, second.b) < tol2)) return;
    crowding.segments.push_back(first.ref);
    crowding.segments.push_back(second.ref);
    if (first.ref.line != second.ref.line) crowding.linePairs.push_back({first.ref.line, second.ref.line});
  };
  // Lines piled into a cell are swept along x; up to a word of them are
  // paired directly.
  const size_t n = filed.size();
  if (n <= kMostMasked) {
    // Each box is widened by tol on its right and top sides only: two boxes
    // overlap widened exactly when each one's low side is not beyond the
    // other's widened high side.
    CellSides& sides = buffers.sides;
    static_assert(offsetof(Filed, b) == sizeof(FloatXY), "both ends are read at once");
    const __m128d widen = _mm_set1_pd(tol);
    auto widenedHigh = [&](size_t k) { return _mm_add_pd(BoxOf(&filed[k].a).high, widen); };
    uint64_t near[kMostMasked];
    if (kHasAvx2 && n <= kMostInRegisters) {
      // Most cells of a busy grid hold no such pair.
      if (!OverlapMasksInRegisters(filed.data(), n, tol, sides, near)) return;
    } else {
      for (size_t k = 0; k < n; ++k) {
        __m128 both;
        std::memcpy(&both, &filed[k].a, sizeof both);
        const __m128 low = _mm_min_ps(both, _mm_movehl_ps(both, both));
        const __m128 high = _mm_cvtpd_ps(widenedHigh(k));
        _mm_store_ss(sides.left + k, low), _mm_store_ss(sides.bottom + k, _mm_shuffle_ps(low, low, 1));
        _mm_store_ss(sides.right + k, high), _mm_store_ss(sides.top + k, _mm_shuffle_ps(high, high, 1));
      }
      for (size_t k = n; k < n + 7; ++k) sides.left[k] = sides.right[k] = sides.bottom[k] = sides.top[k] = 0;
      OverlapMasks(sides, n, near);
    }
    uint64_t any = 0;
    for (size_t s = 0; s + 1 < n; ++s) {
      // The next segment of the line, filed next, is its neighbour.
      const SegmentRef ref = filed[s].ref, next = filed[s + 1].ref;
      if (next.line == ref.line && next.index == ref.index + 1) near[s] &= ~(uint64_t{1} << (s + 1));
      any |= near[s];
    }
    // Most cells of a busy grid hold no other pair whose boxes overlap.
    if (any == 0) return;
    for (size_t s = 0; s + 1 < n; ++s) {
      for (uint64_t mask = near[s]; mask != 0; mask &= mask - 1) {
        const size_t t = std::countr_zero(mask);
        // The pairs that overlap only in rounded sides are let go here.
        const __m128d sLow = _mm_setr_pd(sides.left[s], sides.bottom[s]);
        const __m128d tLow = _mm_setr_pd(sides.left[t], sides.bottom[t]);
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(widenedHigh(s), tLow), _mm_cmplt_pd(widenedHigh(t), sLow))))
          continue;
        judge(s, t, {sides.left[s], sides.bottom[s]}, {sides.left[t], sides.bottom[t]});
      }
    }
    return;
  }
  std::vector<CellBox>& boxes = buffers.boxes;
  boxes.clear();
  for (const Filed& f : filed) {
    const XY a = f.a, b = f.b;
    boxes.push_back({{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}});
  }
  // The segments' places in the order of their boxes' left sides.
  std::vector<std::pair<double, uint32_t>>& byLeft = buffers.byLeft;
  byLeft.clear();
  for (uint32_t k = 0; k < n; ++k) byLeft.push_back({boxes[k].low.x, k});
  std::sort(byLeft.begin(), byLeft.end(), [](const auto& s, const auto& t) { return s.first < t.first; });
  for (auto s = byLeft.begin(); s != byLeft.end(); ++s) {
    const CellBox& first = boxes[s->second];
    const double right = first.high.x + tol;
    for (auto t = s + 1; t != byLeft.end() && !(right < t->first); ++t) {
      const CellBox& second = boxes[t->second];
      if (first.high.y + tol < second.low.y || second.high.y + tol < first.low.y) continue;
      judge(s->second, t->second, first.low, second.low);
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
