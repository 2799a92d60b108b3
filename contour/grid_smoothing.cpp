/*
 * Smooths grid values while holding the nodes that samples sit on. MarkDataNodes must run first:
 * it stores a node in each sample and flags it in marks, and SmoothGridPass relies on both. A pass
 * works on a copy of z, first pulling the neighbours of sample nodes halfway towards them, then
 * writing the kernel mean of that copy back to unmarked inner nodes.
 */
#include "contour/grid_smoothing.h"

#include <cmath>

#include "core/numeric_helpers.h"

namespace {

// Rows of the neighbourhood from −1 to +1, columns likewise.
constexpr float kKernel[3][3] = {
    {1.0f / 16, 2.0f / 16, 1.0f / 16}, {2.0f / 16, 4.0f / 16, 2.0f / 16}, {1.0f / 16, 2.0f / 16, 1.0f / 16}};

// Reads just the first row or column, so the grid must be rectilinear: one x per column, one y per
// row.
double Coordinate(const PointGrid& nodes, bool byX, int k) { return byX ? nodes(0, k).x : nodes(k, 0).y; }

// The first node of the first row (or column) at or beyond v, moved to the
// nearer of it and its predecessor; -1 when there is none.
int NearestNode(const PointGrid& nodes, bool byX, double v) {
  // The scan stops at the first coordinate not below v, which needs ascending coordinates to give
  // the right neighbours.
  const int count = byX ? nodes.Cols() : nodes.Rows();
  for (int k = 0; k < count; ++k)
    if (v <= Coordinate(nodes, byX, k)) return NearestIndex(nodes, byX, v, k);
  return -1;
}

// The sum of the kernel weights times the values around (r, c), rows first,
// accumulated in doubles.
double SmoothKernel(const Grid<double>& values, int r, int c) {
  double sum = 0.0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      sum += static_cast<double>(kKernel[dr + 1][dc + 1]) * values(r + dr, c + dc);
  return sum;
}

}  // namespace

int NearestIndex(const PointGrid& nodes, bool byX, double v, int k) {
  if (k < 1) return 0;
  const float value = static_cast<float>(v);
  // With nodes at 0 and 10, v = 4 arrives with k = 1: the distances are 6 and 4, so node 0 wins.
  const float here = std::fabs(static_cast<float>(Coordinate(nodes, byX, k)) - value);
  const float before = std::fabs(static_cast<float>(Coordinate(nodes, byX, k - 1)) - value);
  return here <= before ? k : k - 1;
}

void MarkDataNodes(const PointGrid& nodes, std::span<CRandomPoint* const> samples, ByteGrid& marks) {
  if (nodes.Empty() || marks.Rows() != nodes.Rows() || marks.Cols() != nodes.Cols()) return;
  for (CRandomPoint* sample : samples) {
    const int col = NearestNode(nodes, true, sample->x);
    const int row = NearestNode(nodes, false, sample->y);
    // A sample beyond the last coordinate gets no node from the search and is put on the last
    // column or row.
    sample->binCol = col < 0 ? nodes.Cols() - 1 : col;
    sample->binRow = row < 0 ? nodes.Rows() - 1 : row;
    // Samples may share a node. Marks are set here but not cleared, so earlier ones stay in force.
    marks(sample->binRow, sample->binCol) = 1;
  }
}

void SmoothGridPass(PointGrid& nodes, std::span<CRandomPoint* const> samples, const ByteGrid& marks) {
  const int rows = nodes.Rows(), cols = nodes.Cols();
  if (marks.Rows() != rows || marks.Cols() != cols) return;
  Grid<double> copy(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) copy(r, c) = nodes(r, c).z;

  for (const CRandomPoint* sample : samples) {
    const int r = sample->binRow, c = sample->binCol;
    if (!InGrid(r, c, rows, cols)) continue;
    const float v = static_cast<float>(copy(r, c));
    // Pulls build up in sample order: a neighbour at 0 between samples of 10 and 20 becomes 5,
    // then 12.5; in the reverse order it ends at 10.
    for (int rr = r - 1; rr <= r + 1; ++rr)
      for (int cc = c - 1; cc <= c + 1; ++cc)
        if (InGrid(rr, cc, rows, cols) && marks(rr, cc) == 0)
          copy(rr, cc) = (v + static_cast<float>(copy(rr, cc))) / 2.0f;
  }
  // The border is left out because the kernel reads one node to each side. Its pulled values in
  // the copy still feed the inner means.
  for (int r = 1; r + 1 < rows; ++r)
    for (int c = 1; c + 1 < cols; ++c)
      if (marks(r, c) == 0) nodes(r, c).z = SmoothKernel(copy, r, c);
}
