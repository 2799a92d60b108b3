// The bin grid of a plaque calculation: the points binned into cells of a
// coarse grid, 100 cells on the longer side, each cell keeping its points in
// binning order and their bounds. Row index runs along y, column index along x.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr float kFloatMax = 3.4028235e38f;

struct PlaquePoint {
  float x, y, z;
};

// Halves away from zero, in double.
double RoundHalfAway(double v);

struct PlaqueGridSize {
  int rows = 0;
  int cols = 0;
};

// 100 cells along the longer extent and the rounded share of them along the
// shorter one (0 when it is below half a cell). Both extents positive and finite.
PlaqueGridSize ComputePlaqueGridSize(float xRange, float yRange);

struct PlaqueCell {
  std::vector<uint32_t> points;  // indices into the point array, in binning order
  float maxX = -kFloatMax, minX = kFloatMax, maxY = -kFloatMax, minY = kFloatMax;

  void AddPoint(const PlaquePoint& point, uint32_t index);
  bool Occupied() const { return !points.empty(); }
};

class PlaqueGrid {
 public:
  PlaqueGrid(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows) * size_t(cols)) {}

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  PlaqueCell& At(int row, int col) { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }
  const PlaqueCell& At(int row, int col) const { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }

  // Bins every point in array order. Cells are xRange / (cols − 1) wide and
  // yRange / (rows − 1) high, as 4-byte reals, so the last row and column
  // only catch the points at the far edge; a single row or column takes
  // every point, and an index that rounding would put past the grid is
  // kept on its last row or column. A failed allocation is tried once more.
  void Bin(const std::vector<PlaquePoint>& points, float minX, float minY, float xRange, float yRange);

 private:
  int rows_, cols_;
  std::vector<PlaqueCell> cells_;
};
