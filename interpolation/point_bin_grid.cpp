#include "interpolation/point_bin_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interpolation/numeric_helpers.h"

int NearestBinIndex(double offset, double cellSize, int count) {
  const float q = RoundHalfUp(static_cast<float>(offset / cellSize));
  if (!(q > 0.0f)) return 0;  // NaN too
  if (q >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(q);
}

namespace {

// The bins along one side of the extent, at most n + 1.
int BinCount(double range, double cellSize, int n) { return NearestBinIndex(range, cellSize, n + 1) + 1; }

// The positions of the bin rows (or columns) that become node rows.
std::vector<int> ChosenLines(const std::vector<uint8_t>& occupied, CPointBinGrid::LineChoice mode) {
  std::vector<int> chosen;
  int emptyRun = 0;
  for (int i = 0; i < static_cast<int>(occupied.size()); ++i) {
    if (mode == CPointBinGrid::kAll || occupied[static_cast<size_t>(i)]) {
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

CPointBinGrid::CPointBinGrid(SampleList& samples, float xmin, float ymin, float xmax, float ymax,
                             float step, int n, LineChoice mode) {
  const double x0 = xmin, y0 = ymin;
  const double xRange = static_cast<double>(xmax) - x0, yRange = static_cast<double>(ymax) - y0;
  cellSize = (xRange > yRange ? xRange : yRange) / n;
  binCols = BinCount(xRange, cellSize, n);
  binRows = BinCount(yRange, cellSize, n);

  // The first sample of each bin stays; -1 marks an empty bin.
  Grid<int32_t> first(binRows, binCols);
  first.Fill(-1);
  std::vector<uint8_t> rowOccupied(static_cast<size_t>(binRows)), colOccupied(static_cast<size_t>(binCols));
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
    rowOccupied[static_cast<size_t>(row)] = colOccupied[static_cast<size_t>(col)] = 1;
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
  for (int ri = 0; ri < rowCount; ++ri)
    for (int ci = 0; ci < colCount; ++ci) {
      const int r = rows[static_cast<size_t>(ri)], c = cols[static_cast<size_t>(ci)];
      double value = 0.0;
      if (const int32_t index = first(r, c); index >= 0) {
        CRandomPoint* sample = samples[static_cast<size_t>(index)].get();
        nodeCells(ri, ci) = {NodeCell::kSample, sample};
        sample->binRow = ri;
        sample->binCol = ci;
        value = sample->z;
      }
      nodeRows(ri, ci).Set(ri, ci, c * cellSize + x0, r * cellSize + y0, value, 1, step);
    }
}

float SpiralIDWAtNode(const PointGrid& nodes, const NodeCellGrid& cells, int row, int col,
                      int nearPointCount) {
  const CGridNode& centre = nodes(row, col);
  float weightSum = 0.0f, valueSum = 0.0f;
  int count = 0;
  const auto weigh = [&](int i, int j) {
    if (!IsSampleNode(cells, i, j)) return;
    const CGridNode& node = nodes(i, j);
    const float d2 = static_cast<float>(SquaredDistance(node, centre));
    const float w = 1.0f / (d2 * d2);
    weightSum += w;
    valueSum += w * static_cast<float>(node.z);
    ++count;
  };
  const int lastRing = LastRing(nodes, row, col);
  for (int k = 1; k <= lastRing; ++k) {
    weigh(row - k, col);
    weigh(row, col - k);
    weigh(row + k, col);
    weigh(row, col + k);
    if (count >= nearPointCount) break;
    for (int m = 1; m < k && count < nearPointCount; ++m)
      for (const int offset : {-m, m})
        for (const int t : {-k, k}) {
          weigh(row + t, col + offset);
          weigh(row + offset, col + t);
        }
    for (const int t : {-k, k})
      for (const int u : {-k, k}) weigh(row + t, col + u);
    if (count >= nearPointCount) break;
  }
  return count == 0 ? std::numeric_limits<float>::quiet_NaN() : valueSum / weightSum;
}

double NearestSampleNodeValue(const PointGrid& nodes, const NodeCellGrid& cells, int row, int col) {
  const CGridNode& centre = nodes(row, col);
  if (IsSampleNode(cells, row, col)) return centre.z;
  double best = std::numeric_limits<double>::infinity(), value = 0.0;
  const auto consider = [&](int i, int j) {
    if (!IsSampleNode(cells, i, j)) return;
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
  for (int k = 1; k <= lastRing; ++k) {
    // Every node of ring k lies at least ringGap(k) away along one axis,
    // and the gaps grow with k.
    if (const double gap = ringGap(k); gap * gap >= best) break;
    for (int dj = -k; dj <= k; ++dj) {
      consider(row - k, col + dj);
      consider(row + k, col + dj);
    }
    for (int di = 1 - k; di < k; ++di) {
      consider(row + di, col - k);
      consider(row + di, col + k);
    }
  }
  return value;
}
