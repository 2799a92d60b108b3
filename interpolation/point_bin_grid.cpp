#include "interpolation/point_bin_grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/numeric_helpers.h"
#include "platform/framework/parallel_for.h"

int NearestBinIndex(double offset, double cellSize, int count) {
  const float q = RoundHalfUp(static_cast<float>(offset / cellSize));
  if (!(q > 0.0f)) return 0;  // NaN too
  if (q >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(q);
}

namespace {

// Node rows per chunk of the threaded fill of the node grid.
constexpr size_t kNodeRowsPerChunk = 16;

std::atomic<uint64_t> lastIndexId{0};

// The bins along one side of the extent, at most n + 1.
int BinCount(double range, double cellSize, int n) { return NearestBinIndex(range, cellSize, n + 1) + 1; }

// The positions of the bin rows (or columns) that become node rows.
std::vector<int> ChosenLines(const std::vector<uint8_t>& occupied, CPointBinGrid::LineChoice mode) {
  std::vector<int> chosen;
  int emptyRun = 0;
  for (int i = 0; i < static_cast<int>(occupied.size()); ++i) {
    if (mode == CPointBinGrid::kAll || occupied[i]) {
      chosen.push_back(i);
      emptyRun = 0;
    } else {
      if (emptyRun % 2 == 1) chosen.push_back(i);
      ++emptyRun;
    }
  }
  return chosen;
}

double SquaredDistance(const CGridNode& a, const CGridNode& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

bool IsSampleNode(const NodeCellGrid& cells, int row, int col) {
  return cells.Contains(row, col) && cells(row, col).kind == NodeCell::kSample;
}

// The farthest square ring around (row, col) that still touches the grid.
int LastRing(const PointGrid& nodes, int row, int col) {
  return std::max({row, nodes.Rows() - 1 - row, col, nodes.Cols() - 1 - col});
}

}  // namespace

CPointBinGrid::CPointBinGrid(SampleList& samples, float xmin, float ymin, float xmax, float ymax, float step,
                             int n, LineChoice mode) {
  const double x0 = xmin, y0 = ymin;
  const double xRange = static_cast<double>(xmax) - x0, yRange = static_cast<double>(ymax) - y0;
  cellSize = (xRange > yRange ? xRange : yRange) / n;
  binCols = BinCount(xRange, cellSize, n);
  binRows = BinCount(yRange, cellSize, n);

  // The first sample of each bin stays; -1 marks an empty bin.
  Grid<int32_t> first(binRows, binCols);
  first.Fill(-1);
  std::vector<uint8_t> rowOccupied(binRows), colOccupied(binCols);
  bool dropped = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    CRandomPoint& s = *samples[i];
    const int col = NearestBinIndex(s.x - x0, cellSize, binCols);
    const int row = NearestBinIndex(s.y - y0, cellSize, binRows);
    if (first(row, col) >= 0) {
      s.valid = 0;
      dropped = true;
      continue;
    }
    first(row, col) = static_cast<int32_t>(i);
    s.binRow = row;
    s.binCol = col;
    rowOccupied[row] = colOccupied[col] = 1;
  }
  if (dropped) {
    RemoveInvalidSamples(samples);
    for (const std::unique_ptr<CRandomPoint>& s : samples) first(s->binRow, s->binCol) = s->index;
  }

  const std::vector<int> rows = ChosenLines(rowOccupied, mode), cols = ChosenLines(colOccupied, mode);
  rowCount = static_cast<int32_t>(rows.size());
  colCount = static_cast<int32_t>(cols.size());
  nodeRows = PointGrid(rowCount, colCount);
  nodeCells = NodeCellGrid(rowCount, colCount);
  // Each node row reads its own bin row and writes only its own nodes and
  // the samples on them, so node rows go to threads.
  zfw::ParallelFor(static_cast<size_t>(rowCount), kNodeRowsPerChunk, [&](size_t firstRow, size_t endRow) {
    for (int ri = static_cast<int>(firstRow); ri < static_cast<int>(endRow); ++ri)
      for (int ci = 0; ci < colCount; ++ci) {
        const int r = rows[ri], c = cols[ci];
        double value = 0.0;
        if (const int32_t index = first(r, c); index >= 0) {
          CRandomPoint* sample = samples[index].get();
          nodeCells(ri, ci) = {NodeCell::kSample, sample};
          sample->binRow = ri;
          sample->binCol = ci;
          value = sample->z;
        }
        nodeRows(ri, ci).Set(ri, ci, c * cellSize + x0, r * cellSize + y0, value, 1, step);
      }
  });
}

SampleNodeIndex::SampleNodeIndex(const NodeCellGrid& cells)
    : sums_(cells.Rows() + 1, cells.Cols() + 1),
      placeFrom_(cells.Cols() + 1, cells.Rows()),
      columnStart_(static_cast<size_t>(cells.Cols()) + 1),
      id_(++lastIndexId) {
  for (int r = 0; r < cells.Rows(); ++r) {
    for (int c = 0; c < cells.Cols(); ++c) {
      const bool sample = IsSampleNode(cells, r, c);
      sums_(r + 1, c + 1) = sums_(r, c + 1) + sums_(r + 1, c) - sums_(r, c) + (sample ? 1 : 0);
      placeFrom_(c, r) = static_cast<int32_t>(rowSampleCols_.size());
      if (!sample) continue;
      rowSampleCols_.push_back(c);
      ++columnStart_[static_cast<size_t>(c) + 1];
    }
    placeFrom_(cells.Cols(), r) = static_cast<int32_t>(rowSampleCols_.size());
  }
  for (size_t c = 1; c < columnStart_.size(); ++c) columnStart_[c] += columnStart_[c - 1];
  columnSampleRows_.resize(rowSampleCols_.size());
  std::vector<int32_t> filled(columnStart_.begin(), columnStart_.end() - 1);
  for (int r = 0; r < cells.Rows(); ++r)
    ForEachInRow(r, 0, cells.Cols() - 1, [&](int c) {
      columnSampleRows_[static_cast<size_t>(filled[static_cast<size_t>(c)]++)] = r;
    });
}

int32_t SampleNodeIndex::InSquare(int row, int col, int k) const {
  const int r0 = std::max(row - k, 0), r1 = std::min(row + k + 1, sums_.Rows() - 1);
  const int c0 = std::max(col - k, 0), c1 = std::min(col + k + 1, sums_.Cols() - 1);
  return sums_(r1, c1) - sums_(r0, c1) - sums_(r1, c0) + sums_(r0, c0);
}

namespace {

// The first k in [low, high) for which holds(k), holds growing with k;
// high when there is none. The steps from the guess near grow before they
// are halved, so an answer near the guess costs a few probes.
template <class Holds>
int FirstHolding(int low, int high, int near, Holds holds) {
  if (low >= high) return high;
  near = std::clamp(near, low, high - 1);
  if (holds(near)) {
    high = near;
    for (int width = 1; low < high; width *= 2) {
      const int probe = std::max(high - width, low);
      if (!holds(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  } else {
    low = near + 1;
    for (int width = 1; low < high; width *= 2) {
      const int probe = low + std::min(width, high - low) - 1;
      if (holds(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  }
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (holds(mid))
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

}  // namespace

int SampleNodeIndex::NextOccupiedRing(int row, int col, int k, int lastRing) const {
  const int32_t inside = InSquare(row, col, k);
  return FirstHolding(k + 1, lastRing + 1, k + 1, [&](int r) { return InSquare(row, col, r) > inside; });
}

int SampleNodeIndex::FirstSquareHolding(int row, int col, int32_t wanted, int near, int lastRing) const {
  return std::min(FirstHolding(1, lastRing + 1, near, [&](int k) { return InSquare(row, col, k) >= wanted; }),
                  lastRing);
}

namespace {

// The place of the node at offset (di, dj) on square ring k in the
// spiral's visiting order: the four axis nodes (−k, 0), (0, −k), (k, 0),
// (0, k); then for each middle offset m = 1 … k − 1 eight nodes, for the
// offset −m and then +m, for t = −k and then +k, (t, offset) and then
// (offset, t); then the corners, rows outer and columns inner.
int SpiralOrder(int di, int dj, int k) {
  if (di == 0 || dj == 0) return di < 0 ? 0 : dj < 0 ? 1 : di > 0 ? 2 : 3;
  const int middles = 4 + 8 * (k - 1);
  if (std::abs(di) == k && std::abs(dj) == k) return middles + (di > 0 ? 2 : 0) + (dj > 0 ? 1 : 0);
  const bool onRow = std::abs(di) == k;
  const int offset = onRow ? dj : di, t = onRow ? di : dj;
  return 4 + 8 * (std::abs(offset) - 1) + (offset > 0 ? 4 : 0) + (t > 0 ? 2 : 0) + (onRow ? 0 : 1);
}

// Lists this short are ranked by counting, for each node, the nodes
// before it: no branch depends on the data, where a sort mispredicts about
// every other comparison.
constexpr size_t kRankedListLength = 64;
// The widest ring whose places, up to (2k + 1)² − 1, fit in 32 bits.
constexpr int kWidestRankedRing = 23169;
// Longer lists are counted into place ring by ring, unless their rings are
// so many that walking them costs more than sorting the list.
constexpr size_t kRingsPerCountedNode = 8;

bool BeforeInRing(const SpiralStep& a, const SpiralStep& b) { return a.order < b.order; }

bool BeforeInSpiral(const SpiralStep& a, const SpiralStep& b) {
  return a.ring != b.ring ? a.ring < b.ring : BeforeInRing(a, b);
}

// Each node goes to the slot given by how many come before it in the walk
// of the whole square, (2k − 1)² + order for ring k; no two share a place.
void RankByPlace(SpiralScratch& scratch) {
  const std::vector<SpiralStep>& listed = scratch.listed;
  const size_t n = listed.size();
  std::vector<int32_t>& places = scratch.places;
  places.resize(n);
  for (size_t i = 0; i < n; ++i)
    places[i] = (2 * listed[i].ring - 1) * (2 * listed[i].ring - 1) + listed[i].order;
  const int32_t* place = places.data();
  for (size_t i = 0; i < n; ++i) {
    size_t before = 0;
    for (size_t j = 0; j < n; ++j) before += place[j] < place[i];
    scratch.steps[before] = listed[i];
  }
}

// The nodes are counted into place ring by ring, then each ring is sorted.
void CountByRing(SpiralScratch& scratch, int stopRing) {
  const std::vector<SpiralStep>& listed = scratch.listed;
  std::vector<SpiralStep>& steps = scratch.steps;
  // Counts per ring, summed into the ends of the rings; filling from the
  // back moves each end to its ring's start.
  std::vector<int32_t>& starts = scratch.places;
  starts.assign(static_cast<size_t>(stopRing) + 1, 0);
  for (const SpiralStep& s : listed) ++starts[static_cast<size_t>(s.ring)];
  for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
  for (auto s = listed.rbegin(); s != listed.rend(); ++s) steps[static_cast<size_t>(--starts[s->ring])] = *s;
  for (size_t k = 1; k < starts.size(); ++k) {
    const auto first = steps.begin() + starts[k];
    const auto last = k + 1 < starts.size() ? steps.begin() + starts[k + 1] : steps.end();
    if (last - first > 1) std::sort(first, last, BeforeInRing);
  }
}

// Puts the listed sample nodes into the spiral's order: by ring, then by
// order within the ring.
void SortBySpiralOrder(SpiralScratch& scratch, int stopRing) {
  const size_t n = scratch.listed.size();
  scratch.steps.resize(n);
  if (n <= kRankedListLength && stopRing <= kWidestRankedRing) {
    RankByPlace(scratch);
  } else if (static_cast<size_t>(stopRing) <= kRingsPerCountedNode * n) {
    CountByRing(scratch, stopRing);
  } else {
    scratch.steps = scratch.listed;
    std::sort(scratch.steps.begin(), scratch.steps.end(), BeforeInSpiral);
  }
}

// The rectangle of the square of half-width k around (row, col) inside a
// rows × cols grid.
NodeRectangle SquareInGrid(int row, int col, int k, int rows, int cols) {
  return {std::max(row - k, 0), std::min(row + k, rows - 1), std::max(col - k, 0),
          std::min(col + k, cols - 1)};
}

// Makes the scratch hold the sample nodes of the rectangle: those it
// holds that lie inside stay, and the parts of the rectangle it did not
// hold are read from the index.
void HoldRectangle(SpiralScratch& scratch, const SampleNodeIndex& index, const NodeRectangle& want) {
  if (scratch.indexId != index.Id()) {
    scratch.indexId = index.Id();
    scratch.held = NodeRectangle{};
    scratch.heldNodes.clear();
  }
  const NodeRectangle old = scratch.held;
  std::vector<NodePosition>& nodes = scratch.heldNodes;
  const auto inside = [](const NodeRectangle& r, int i, int j) {
    return i >= r.firstRow && i <= r.lastRow && j >= r.firstCol && j <= r.lastCol;
  };
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                             [&](const NodePosition& n) { return !inside(want, n.row, n.col); }),
              nodes.end());
  const auto add = [&](int i, int j) { nodes.push_back({i, j}); };
  const auto addRectangle = [&](int firstRow, int lastRow, int firstCol, int lastCol) {
    if (firstRow <= lastRow && firstCol <= lastCol)
      index.ForEachInRectangle(firstRow, lastRow, firstCol, lastCol, add);
  };
  // The rows of the wanted rectangle that the old one lacks, whole; then,
  // in the rows both share, the columns that the old one lacks.
  const int sharedFirst = std::max(want.firstRow, old.firstRow);
  const int sharedLast = std::min(want.lastRow, old.lastRow);
  if (sharedFirst > sharedLast || want.firstCol > old.lastCol || want.lastCol < old.firstCol) {
    nodes.clear();
    addRectangle(want.firstRow, want.lastRow, want.firstCol, want.lastCol);
  } else {
    addRectangle(want.firstRow, sharedFirst - 1, want.firstCol, want.lastCol);
    addRectangle(sharedLast + 1, want.lastRow, want.firstCol, want.lastCol);
    addRectangle(sharedFirst, sharedLast, want.firstCol, old.firstCol - 1);
    addRectangle(sharedFirst, sharedLast, old.lastCol + 1, want.lastCol);
  }
  scratch.held = want;
}

}  // namespace

float SpiralIDWAtNode(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col,
                      int nearPointCount, SpiralScratch& scratch) {
  const int lastRing = LastRing(nodes, row, col);
  if (lastRing < 1) return std::numeric_limits<float>::quiet_NaN();
  // Only sample nodes are weighed, and the count is tested only where a
  // ring's weighed nodes are all its sample nodes up to that point: no ring
  // before the first square that holds the count ends the search, and that
  // square's ring does. The sample nodes of that square are listed and put
  // into the spiral's order.
  const int32_t centre = index.InSquare(row, col, 0);
  const int stopRing =
      index.FirstSquareHolding(row, col, centre + std::max(nearPointCount, 0), scratch.lastRing, lastRing);
  scratch.lastRing = stopRing;
  HoldRectangle(scratch, index, SquareInGrid(row, col, stopRing, nodes.Rows(), nodes.Cols()));
  scratch.listed.clear();
  for (const NodePosition& n : scratch.heldNodes) {
    const int di = n.row - row, dj = n.col - col, ring = std::max(std::abs(di), std::abs(dj));
    if (ring > 0) scratch.listed.push_back({ring, SpiralOrder(di, dj, ring), n.row, n.col});
  }
  SortBySpiralOrder(scratch, stopRing);

  const CGridNode& centreNode = nodes(row, col);
  float weightSum = 0.0f, valueSum = 0.0f;
  int count = 0;
  const auto weigh = [&](const SpiralStep& step) {
    const CGridNode& node = nodes(step.row, step.col);
    const float d2 = static_cast<float>(SquaredDistance(node, centreNode));
    const float w = 1.0f / (d2 * d2);
    weightSum += w;
    valueSum += w * static_cast<float>(node.z);
    ++count;
  };
  auto step = scratch.steps.cbegin();
  const auto end = scratch.steps.cend();
  for (; step != end && step->ring < stopRing; ++step) weigh(*step);
  // The last ring, with the count tested after its axis nodes, after each
  // middle offset (once it is reached the other middle nodes are passed
  // over) and after its corners.
  const int corners = 4 + 8 * (stopRing - 1);
  for (; step != end && step->order < 4; ++step) weigh(*step);
  if (count < nearPointCount) {
    while (step != end && step->order < corners) {
      const int offset = (step->order - 4) / 8;
      for (; step != end && step->order < corners && (step->order - 4) / 8 == offset; ++step) weigh(*step);
      if (count >= nearPointCount)
        while (step != end && step->order < corners) ++step;
    }
    for (; step != end; ++step) weigh(*step);
  }
  return count == 0 ? std::numeric_limits<float>::quiet_NaN() : valueSum / weightSum;
}

double NearestSampleNodeValue(const PointGrid& nodes, const SampleNodeIndex& index, int row, int col) {
  const CGridNode& centre = nodes(row, col);
  if (index.InSquare(row, col, 0) > 0) return centre.z;
  double best = std::numeric_limits<double>::infinity(), value = 0.0;
  const auto consider = [&](int i, int j) {
    const double d2 = SquaredDistance(nodes(i, j), centre);
    if (d2 < best) {
      best = d2;
      value = nodes(i, j).z;
    }
  };
  // The grid is rectilinear: node column j lies at the x of nodes(0, j),
  // node row i at the y of nodes(i, 0), both ascending.
  const auto ringGap = [&](int k) {
    double gap = std::numeric_limits<double>::infinity();
    if (col + k < nodes.Cols()) gap = std::min(gap, nodes(0, col + k).x - centre.x);
    if (col - k >= 0) gap = std::min(gap, centre.x - nodes(0, col - k).x);
    if (row + k < nodes.Rows()) gap = std::min(gap, nodes(row + k, 0).y - centre.y);
    if (row - k >= 0) gap = std::min(gap, centre.y - nodes(row - k, 0).y);
    return gap;
  };
  const int lastRing = LastRing(nodes, row, col);
  for (int k = index.NextOccupiedRing(row, col, 0, lastRing); k <= lastRing;
       k = index.NextOccupiedRing(row, col, k, lastRing)) {
    // Every node of ring k lies at least ringGap(k) away along one axis,
    // and the gaps grow with k.
    if (const double gap = ringGap(k); gap * gap >= best) break;
    index.ForEachOnRing(row, col, k, consider);
  }
  return value;
}
