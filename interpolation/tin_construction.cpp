/*
 * Gives the grid nodes the labels of samples near them, then reads triangles off the places where
 * labels meet. LabelNodes has to run before ScanBlocks, because the scan draws its candidate
 * samples from the node labels. For each block of 2 × 2 nodes the scan gathers the distinct labels
 * of a wider window, stops early where no three can meet, and otherwise labels a fine lattice over
 * the block by true distance to the window's samples. Border labels are collected along the way.
 * The window, candidate and lattice members are scratch space that later blocks overwrite.
 */
#include "interpolation/tin_construction.h"

#include <cmath>
#include <limits>

#include "interpolation/circle_cell_table.h"
#include "interpolation/ear_clipping.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

constexpr int kSubdivisions = 15;
constexpr int kWindowLow = -5, kWindowHigh = 6;  // a 12 × 12 window of nodes
constexpr size_t kWindowReport = 140;
constexpr size_t kEnoughDistinctLabels = 3;
constexpr int kNearestCandidates = 6;

// The values index reported_, so a further report needs a longer array there.
enum Report { kCrowdedWindow = 0, kFailedLookup = 1, kFailedBlock = 2 };

// A block covers nodes r and r + 1, so the last block starts at rows - 2; -1 stands for a block
// off these two borders.
int BlockRowSide(int r, int rows) { return r == 0 ? 0 : r == rows - 2 ? 2 : -1; }
int BlockColumnSide(int c, int cols) { return c == 0 ? 3 : c == cols - 2 ? 1 : -1; }

}  // namespace

int SearchRadiusFromCount(int64_t n) {
  // 100 samples give 27.798 · 4.605 + 1 = 129.01, so 129. The count must be at least 1, as the
  // logarithm of 0 is infinite and fits no int.
  return static_cast<int>(std::trunc(27.798 * std::log(static_cast<double>(n)) + 1.0));
}

CTinLabelling::CTinLabelling(const SampleList& samples, const PointGrid& nodes, const Grid<int32_t>& sampleAt,
                             const TinFrame& frame)
    : samples_(samples),
      nodes_(nodes),
      sampleAt_(sampleAt),
      frame_(frame),
      labels_(nodes.Rows(), nodes.Cols()),
      windowStamp_(samples.size(), 0) {
  labels_.Fill(-1);
  // Rings beyond the grid's diagonal hold no node of the grid.
  const CCircleCellTable& table = CircleCellTable();
  const float diagonal =
      std::hypot(static_cast<float>(nodes.Rows()), static_cast<float>(nodes.Cols())) + 2.0f;
  while (ringLimit_ < table.RingCount() && table.Ring(ringLimit_).Radius() <= diagonal) ++ringLimit_;
}

void CTinLabelling::ReportOnce(int which, const char* text) {
  if (reported_[which]) return;
  // Set before the box opens, so the same report cannot open a second box while the first one
  // waits.
  reported_[which] = true;
  AfxMessageBox(text);
}

void CTinLabelling::LabelNodes() {
  LabelNodesNearSamples();
  LabelRemainingNodes();
}

// Half the distance to the nearest ring with another sample node, less one cell: a disc of that
// size stays on this sample's side of the midline. A ring of radius 10 gives 4, one of radius 2
// gives 0. The result is -1 when no ring within the limit meets a sample node.
int CTinLabelling::NearestLabelRadius(int row, int col) const {
  const CCircleCellTable& table = CircleCellTable();
  for (int k = 1; k < ringLimit_; ++k) {
    const CircleRing& ring = table.Ring(k);
    for (int i = 0; i < ring.Count(); ++i) {
      const CellOffset o = ring.Offset(i);
      const int r = row + o.row, c = col + o.col;
      if (sampleAt_.Contains(r, c) && sampleAt_(r, c) >= 0)
        return std::max(static_cast<int>(std::floor(ring.Radius() * 0.5f - 1.0f)), 0);
    }
  }
  return -1;
}

void CTinLabelling::LabelNodesNearSamples() {
  const CCircleCellTable& table = CircleCellTable();
  // A label is the sample's index, and Sample() uses it as a position in samples_, so the two must
  // agree for every sample.
  for (const std::unique_ptr<CRandomPoint>& s : samples_) {
    const int reach = NearestLabelRadius(s->binRow, s->binCol);
    // A sample node carries its own sample even when another sample is so
    // near that its disc is empty: otherwise the sample could be in no
    // block's window and so the corner of no triangle.
    if (labels_(s->binRow, s->binCol) == -1) labels_(s->binRow, s->binCol) = s->index;
    // The comparison is strict: a reach of 4 labels the rings of radius below 4, and a reach of 0
    // or -1 labels none.
    for (int k = 1; k<ringLimit_&& static_cast<float>(reach)> table.Ring(k).Radius(); ++k) {
      const CircleRing& ring = table.Ring(k);
      for (int i = 0; i < ring.Count(); ++i) {
        const CellOffset o = ring.Offset(i);
        const int r = s->binRow + o.row, c = s->binCol + o.col;
        // The first label stays, so where discs overlap the earlier sample in the list keeps the
        // node.
        if (labels_.Contains(r, c) && labels_(r, c) == -1) labels_(r, c) = s->index;
      }
    }
  }
}

// Collects sample nodes ring by ring, then decides by the samples' real positions, because a
// sample may stand off its node and the nearest node need not hold the nearest sample.
int32_t CTinLabelling::NearestSampleForNode(int row, int col) const {
  const CCircleCellTable& table = CircleCellTable();
  std::vector<int32_t> candidates;
  // The count is tested between rings, so the ring that reaches six is still read to its end: 5
  // candidates and a ring with 4 more make 9.
  for (int k = 0; k < ringLimit_ && candidates.size() < kNearestCandidates; ++k) {
    const CircleRing& ring = table.Ring(k);
    for (int i = 0; i < ring.Count(); ++i) {
      const CellOffset o = ring.Offset(i);
      const int r = row + o.row, c = col + o.col;
      if (sampleAt_.Contains(r, c) && sampleAt_(r, c) >= 0) candidates.push_back(sampleAt_(r, c));
    }
  }
  if (candidates.empty()) return -1;
  const PointF node = frame_.Of(nodes_(row, col));
  int32_t best = candidates[0];
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const int32_t label : candidates) {
    const PointF p = frame_.Of(*Sample(label));
    const float d = PointDistance(node.x, node.y, p.x, p.y, true);
    if (d < bestDistance) {
      bestDistance = d;
      best = label;
    }
  }
  return best;
}

// Reads sampleAt_ and not the labels already given, so the order in which nodes are filled does
// not affect the result.
void CTinLabelling::LabelRemainingNodes() {
  for (int r = 0; r < labels_.Rows(); ++r)
    for (int c = 0; c < labels_.Cols(); ++c)
      if (labels_(r, c) == -1) labels_(r, c) = NearestSampleForNode(r, c);
}

void CTinLabelling::ScanBlocks(TinTriangleList& triangles, BorderLists& borders) {
  // Kept as pointers for the block methods, so both containers must stay in place until the scan
  // ends.
  triangles_ = &triangles;
  borders_ = &borders;
  // Rows outside, columns inside: this order is what makes the border lists run in increasing row
  // and column.
  for (int r = 0; r + 1 < labels_.Rows(); ++r)
    for (int c = 0; c + 1 < labels_.Cols(); ++c) TrianglesForBlock(r, c);
}

// Decides from the node labels alone whether the block needs the costly lattice. The window
// reaches five nodes beyond the block on every side, as far as the grid goes, so that samples
// missing from the block's own four nodes can still take part.
void CTinLabelling::TrianglesForBlock(int r, int c) {
  const int rowSide = BlockRowSide(r, labels_.Rows()), colSide = BlockColumnSide(c, labels_.Cols());
  std::array<int32_t, 4> block{};
  int blockCount = 0;
  window_.clear();
  // A new number outdates all stamps at once, which saves clearing them for each block. The first
  // block is 1, so the initial stamps of 0 match none.
  ++block_;
  bool windowHasNoLabel = false;
  for (int dr = kWindowLow; dr <= kWindowHigh; ++dr)
    for (int dc = kWindowLow; dc <= kWindowHigh; ++dc) {
      if (!labels_.Contains(r + dr, c + dc)) continue;
      const int32_t label = labels_(r + dr, c + dc);
      if ((dr == 0 || dr == 1) && (dc == 0 || dc == 1) &&
          std::find(block.begin(), block.begin() + blockCount, label) == block.begin() + blockCount)
        block[blockCount++] = label;
      if (label < 0) {
        // However many nodes lack a label, they add a single -1 to the window.
        if (!windowHasNoLabel) window_.push_back(label);
        windowHasNoLabel = true;
      } else if (windowStamp_[label] != block_) {
        windowStamp_[label] = block_;
        window_.push_back(label);
      }
    }
  if (window_.size() > kWindowReport) ReportOnce(kCrowdedWindow, ">140");
  // Four equal labels leave nothing to meet inside the block, and it ends before any border label
  // is recorded.
  if (blockCount == 1) return;
  // Two labels cannot make a triangle, but a border block still has to hand on its outline.
  if (window_.size() <= 2) {
    RecordBorderLabels(r, c, rowSide, colSide);
    return;
  }
  TrianglesFromWindow(r, c, rowSide, colSide);
}

// Takes the labels straight from the nodes, without a lattice. Neighbouring blocks share a node,
// whose repeated label AppendIfNotLast drops, and a corner block writes to two lists. A -1 is
// recorded as well; CloseTINBoundary checks for it.
void CTinLabelling::RecordBorderLabels(int r, int c, int rowSide, int colSide) {
  BorderLists& b = *borders_;
  const int lastRow = labels_.Rows() - 1, lastCol = labels_.Cols() - 1;
  if (colSide == 3) {
    AppendIfNotLast(b[3], labels_(r, 0));
    AppendIfNotLast(b[3], labels_(r + 1, 0));
  } else if (colSide == 1) {
    AppendIfNotLast(b[1], labels_(r, lastCol));
    AppendIfNotLast(b[1], labels_(r + 1, lastCol));
  }
  if (rowSide == 0) {
    AppendIfNotLast(b[0], labels_(0, c));
    AppendIfNotLast(b[0], labels_(0, c + 1));
  } else if (rowSide == 2) {
    AppendIfNotLast(b[2], labels_(lastRow, c));
    AppendIfNotLast(b[2], labels_(lastRow, c + 1));
  }
}

// PointDistance without the root, inlined: the lattice labelling runs it
// for every lattice point and candidate.
inline float SquaredDistance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return dx * dx + dy * dy;
}

int32_t CTinLabelling::NearestOfSamples(float x, float y) const {
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < windowLabels_.size(); ++i) {
    const PointF p = windowPositions_[i];
    const float d = SquaredDistance(x, y, p.x, p.y);
    // Strictly nearer, so on a tie the earlier candidate wins; the order of windowLabels_
    // therefore matters. Without candidates the result is -1.
    if (best < 0 || d < bestDistance) {
      best = windowLabels_[i];
      bestDistance = d;
    }
  }
  return best;
}

void CTinLabelling::CollectLatticeCandidates(float x0, float x1, float y0, float y1) {
  // Window entries of -1 name no sample and are passed over. A sample
  // farther from every point of the lattice's box than some other sample
  // is from all of them is nearest to no lattice point: it is left out,
  // with a margin far above the rounding of the 4-byte distances, so the
  // labels and their ties stay those of the whole window.
  windowLabels_.clear();
  windowPositions_.clear();
  double reach = std::numeric_limits<double>::infinity();
  for (const int32_t label : window_) {
    if (label < 0) continue;
    const PointF p = frame_.Of(*Sample(label));
    const double fx =
        std::max(std::fabs(p.x - static_cast<double>(x0)), std::fabs(p.x - static_cast<double>(x1)));
    const double fy =
        std::max(std::fabs(p.y - static_cast<double>(y0)), std::fabs(p.y - static_cast<double>(y1)));
    // For each sample its farthest squared distance to the box, and of these the smallest. For a
    // box from 0 to 1 on both axes, a sample at (0.5, 0.5) gives 0.5; one at (3, 0.5) is at least
    // 2 away, and 4 > 0.5 drops it below.
    reach = std::min(reach, fx * fx + fy * fy);
    windowLabels_.push_back(label);
    windowPositions_.push_back(p);
  }
  const double limit = reach * (1.0 + 1e-4) + 1e-30;
  size_t kept = 0;
  for (size_t i = 0; i < windowLabels_.size(); ++i) {
    const PointF p = windowPositions_[i];
    // Distance from the box along one axis, 0 when the sample lies within its span.
    const double nx = std::max({static_cast<double>(x0) - p.x, 0.0, p.x - static_cast<double>(x1)});
    const double ny = std::max({static_cast<double>(y0) - p.y, 0.0, p.y - static_cast<double>(y1)});
    if (nx * nx + ny * ny > limit) continue;
    // Packed in place and in order, labels and positions in step, so ties fall as before.
    windowLabels_[kept] = windowLabels_[i];
    windowPositions_[kept++] = p;
  }
  windowLabels_.resize(kept);
  windowPositions_.resize(kept);
}

// The label must be among windowLabels_, otherwise own points past the last position.
bool CTinLabelling::OwnsBox(int32_t label, const PointF (&corners)[4]) const {
  // The difference of two squared distances is affine in the point, so
  // when it favours label at the four corners, by a margin far above the
  // rounding of 4-byte distances, it does so at every point between them.
  const size_t own = static_cast<size_t>(std::find(windowLabels_.begin(), windowLabels_.end(), label) -
                                         windowLabels_.begin());
  const PointF l = windowPositions_[own];
  for (size_t k = 0; k < windowLabels_.size(); ++k) {
    if (k == own) continue;
    const PointF o = windowPositions_[k];
    for (const PointF& q : corners) {
      const double lx = static_cast<double>(q.x) - l.x, ly = static_cast<double>(q.y) - l.y;
      const double ox = static_cast<double>(q.x) - o.x, oy = static_cast<double>(q.y) - o.y;
      const double dl = lx * lx + ly * ly, dother = ox * ox + oy * oy;
      // Written as a negation so that a NaN also refuses the box. Two samples on one spot never
      // clear the margin, and their boxes are labelled point by point.
      if (!(dother - dl > 1e-4 * (dl + dother) + 1e-30)) return false;
    }
  }
  return true;
}

void CTinLabelling::LabelLatticeBox(const float* xs, const float* ys, int i0, int i1, int j0, int j1) {
  // Boxes under four points on a side are not worth the corner test. An empty candidate list also
  // ends here, with -1 at each point.
  if (i1 - i0 < 3 || j1 - j0 < 3 || windowLabels_.empty()) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) lattice_[i][j] = NearestOfSamples(xs[j], ys[i]);
    return;
  }
  // Only the sample nearest to this corner can own the whole box, so no other needs testing.
  const int32_t label = NearestOfSamples(xs[j0], ys[i0]);
  const PointF corners[4] = {{xs[j0], ys[i0]}, {xs[j1], ys[i0]}, {xs[j0], ys[i1]}, {xs[j1], ys[i1]}};
  if (OwnsBox(label, corners)) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) lattice_[i][j] = label;
    return;
  }
  // The halves share no line: 0..17 splits into 0..8 and 9..17, and 5..8 into 5..6 and 7..8, where
  // the recursion ends.
  const int im = (i0 + i1) / 2, jm = (j0 + j1) / 2;
  LabelLatticeBox(xs, ys, i0, im, j0, jm);
  LabelLatticeBox(xs, ys, i0, im, jm + 1, j1);
  LabelLatticeBox(xs, ys, im + 1, i1, j0, jm);
  LabelLatticeBox(xs, ys, im + 1, i1, jm + 1, j1);
}

void CTinLabelling::TrianglesFromWindow(int r, int c, int rowSide, int colSide) {
  const PointF p = frame_.Of(nodes_(r, c)), q = frame_.Of(nodes_(r + 1, c + 1));
  // One step is a sixteenth of the block: index 16 falls on the opposite node, and index 17 one
  // step past it.
  const float dx = (q.x - p.x) / (kSubdivisions + 1), dy = (q.y - p.y) / (kSubdivisions + 1);
  float xs[kLattice], ys[kLattice];
  for (int h = 0; h < kLattice; ++h) {
    xs[h] = p.x + static_cast<float>(h) * dx;
    ys[h] = p.y + static_cast<float>(h) * dy;
  }
  // The steps can be negative, while the box needs its lower bound first.
  CollectLatticeCandidates(std::min(xs[0], xs[kLattice - 1]), std::max(xs[0], xs[kLattice - 1]),
                           std::min(ys[0], ys[kLattice - 1]), std::max(ys[0], ys[kLattice - 1]));
  // With two candidates or fewer the lattice holds at most two labels and
  // makes no triangle; only a border block has labels to record.
  if (windowLabels_.size() <= 2 && rowSide < 0 && colSide < 0 && windowLabels_.size() == window_.size())
    return;
  std::array<int32_t, kEnoughDistinctLabels> distinct{};
  size_t distinctCount = 0;
  bool failed = false;
  BorderLists& b = *borders_;
  LabelLatticeBox(xs, ys, 0, kLattice - 1, 0, kLattice - 1);
  for (int i = 0; i < kLattice; ++i)
    for (int j = 0; j < kLattice; ++j) {
      const int32_t label = lattice_[i][j];
      if (label < 0) {
        failed = true;
        ReportOnce(kFailedLookup,
                   FormatC("FFFFFFF   %d %d %d", i, j, static_cast<int>(window_.size())).c_str());
        continue;
      }
      // Only whether there are more than two distinct labels is read.
      if (distinctCount < kEnoughDistinctLabels &&
          std::find(distinct.begin(), distinct.begin() + distinctCount, label) ==
              distinct.begin() + distinctCount)
        distinct[distinctCount++] = label;
      // Index 16 is the line through the grid's last nodes; index 17 lies outside the grid and is
      // kept out of the border lists. This comes before the test for three labels, so a border
      // block with two still records its outline.
      if (((j == 0 && colSide == 3) || (j == kSubdivisions + 1 && colSide == 1)) && i < kSubdivisions + 2)
        AppendIfNotLast(b[colSide], label);
      if (((i == 0 && rowSide == 0) || (i == kSubdivisions + 1 && rowSide == 2)) && j < kSubdivisions + 2)
        AppendIfNotLast(b[rowSide], label);
    }
  if (failed) {
    // A lattice with points of no label cannot say where the samples meet.
    ReportOnce(kFailedBlock, "eeeeeeee");
    return;
  }
  if (distinctCount <= 2) return;
  // Each index i pairs lattice lines i and i + 1. Inner blocks go on to the pair 16 and 17, just
  // across the edge; at the last row or column that pair would lie outside the grid.
  const int lastI = rowSide == 2 ? kSubdivisions : kSubdivisions + 1;
  const int lastJ = colSide == 1 ? kSubdivisions : kSubdivisions + 1;
  for (int i = 0; i <= lastI; ++i)
    for (int j = 0; j <= lastJ; ++j) TrianglesFromBlock(i, j);
}

// Looks at four neighbouring lattice points, a and bl above d and c in index order. One or two
// distinct labels make nothing, three make at most one triangle, four make two.
void CTinLabelling::TrianglesFromBlock(int i, int j) {
  const int32_t a = lattice_[i][j], bl = lattice_[i][j + 1], c = lattice_[i + 1][j + 1],
                d = lattice_[i + 1][j];
  if (a == bl && a == c && a == d) return;
  std::array<int32_t, 4> distinct{};
  int n = 0;
  for (const int32_t label : {a, bl, d, c})
    if (std::find(distinct.begin(), distinct.begin() + n, label) == distinct.begin() + n)
      distinct[n++] = label;
  TinTriangleList& list = *triangles_;
  if (n == 3) {
    // The repeated label sits on a diagonal and parts the other two. Labels 1 2 over 3 3 make
    // triangle 1 2 3, while 1 2 over 3 1 make none.
    if (bl == d || c == a) return;
    MakeTriangle(frame_, Sample(distinct[0]), Sample(distinct[1]), Sample(distinct[2]), list);
  } else if (n == 4) {
    const CircleF circle = CircumCentre(frame_.Of(*Sample(a)), frame_.Of(*Sample(bl)), frame_.Of(*Sample(c)));
    // Picks the diagonal of the quadrilateral: with d inside the circle through a, bl and c, the
    // cut a–c would leave a sample in a triangle's circle, so the cut runs from bl to d.
    if (InCircle(circle, frame_.Of(*Sample(d)))) {
      MakeTriangle(frame_, Sample(a), Sample(bl), Sample(d), list);
      MakeTriangle(frame_, Sample(bl), Sample(c), Sample(d), list);
    } else {
      MakeTriangle(frame_, Sample(a), Sample(bl), Sample(c), list);
      MakeTriangle(frame_, Sample(a), Sample(c), Sample(d), list);
    }
  }
}
