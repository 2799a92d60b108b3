// The network's life in the interpolator: the build from the bin grid, the
// edge rebuild that makes every change of the triangle list consistent, and
// the numbering that the host reads.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/tin_boundary.h"
#include "platform/framework/message_box.h"

namespace {

// Below this cell size the absolute tolerances of the 4-byte geometry
// (areas of 0.00001, vertical lines within 0.0001) would refuse or bend
// triangles of neighbouring samples.
constexpr double kSmallestCell = 0.01;

// The frame shifted to the samples' minimum, scaled by a power of two (so
// the shift-and-scale stays exact) that makes a cell at least one unit
// when the cells are smaller than kSmallestCell.
TinFrame FrameFor(double xMin, double yMin, double cellSize) {
  TinFrame frame{xMin, yMin, 1.0};
  if (cellSize > 0 && cellSize < kSmallestCell)
    frame.scale = std::ldexp(1.0, static_cast<int>(std::ceil(-std::log2(cellSize))));
  return frame;
}

Grid<int32_t> SamplePositions(const NodeCellGrid& cells) {
  Grid<int32_t> at(cells.Rows(), cells.Cols());
  at.Fill(-1);
  for (int r = 0; r < cells.Rows(); ++r)
    for (int c = 0; c < cells.Cols(); ++c)
      if (const NodeCell& cell = cells(r, c); cell.kind == NodeCell::kSample) at(r, c) = cell.sample->index;
  return at;
}

}  // namespace

void CRandomInterpolator::ClearTINEdges() {
  for (const std::unique_ptr<CRandomPoint>& s : samples) {
    s->neighbours.clear();
    s->triangles.clear();
  }
  edgeIndex.Clear();
  tinEdges.clear();
}

void CRandomInterpolator::ClearTIN() {
  ClearTINEdges();
  tinTriangles.clear();
}

CPointBinGrid CRandomInterpolator::ShiftedBinGrid() {
  // The bin grid takes its extents as 4-byte reals, which would round
  // large coordinates by metres: it is laid over the positions shifted to
  // the minimum, and the samples and nodes go back to world positions.
  std::unordered_map<const CRandomPoint*, std::pair<double, double>> world;
  world.reserve(samples.size());
  for (const std::unique_ptr<CRandomPoint>& s : samples) {
    world.emplace(s.get(), std::pair(s->x, s->y));
    s->x -= xMin;
    s->y -= yMin;
  }
  CPointBinGrid bins(samples, 0.0f, 0.0f, static_cast<float>(xMax - xMin), static_cast<float>(yMax - yMin),
                     step, SearchRadiusFromCount(static_cast<int64_t>(samples.size())), CPointBinGrid::kAll);
  for (const std::unique_ptr<CRandomPoint>& s : samples) std::tie(s->x, s->y) = world.at(s.get());
  for (CGridNode& node : bins.nodeRows.Cells()) {
    node.x += xMin;
    node.y += yMin;
  }
  return bins;
}

void CRandomInterpolator::BuildTIN() {
  ClearTIN();
  if (samples.size() < 2 || !HasArea()) return;
  if (!std::isfinite(static_cast<float>(xMax - xMin)) || !std::isfinite(static_cast<float>(yMax - yMin))) {
    AfxMessageBox("BuildTIN: the samples spread wider than 4-byte reals reach; no triangle is made.");
    return;
  }
  CPointBinGrid bins = ShiftedBinGrid();
  tinFrame = FrameFor(xMin, yMin, bins.cellSize);
  AttachGrid(bins);
  if (rowCount < 2 || colCount < 2) {
    RebuildTINEdges();
    return;
  }
  BorderLists borders;
  {
    const Grid<int32_t> sampleAt = SamplePositions(nodeCells);
    CTinLabelling labelling(samples, nodeRows, sampleAt, tinFrame);
    labelling.LabelNodes();
    labelling.ScanBlocks(tinTriangles, borders);
  }
  CloseTINBoundary(tinFrame, borders, samples, tinTriangles);
  RebuildTINEdges();
}

void CRandomInterpolator::RebuildTINEdges() {
  ClearTINEdges();
  // Walked from the last triangle to the first, so the edges are numbered
  // in the order in which that walk meets them.
  for (size_t i = tinTriangles.size(); i-- > 0;) {
    CTinTriangle& t = *tinTriangles[i];
    if (t.removalMark) continue;
    t.edges = {};
    for (int k = 0; k < 3; ++k) {
      CRandomPoint* p = t.corners[k];
      CRandomPoint* q = t.corners[(k + 1) % 3];
      CTinEdge* edge = edgeIndex.Find(p, q);
      if (!edge) {
        tinEdges.push_back(std::make_unique<CTinEdge>(p, q));
        edge = tinEdges.back().get();
        edgeIndex.Add(edge);
      }
      edge->AddTriangle(&t);
      t.SetEdge(edge, k);
    }
  }
  std::erase_if(tinTriangles, [](const std::unique_ptr<CTinTriangle>& t) { return t->removalMark != 0; });
}

void CRandomInterpolator::RenumberTriangles() {
  for (size_t i = 0; i < tinTriangles.size(); ++i) tinTriangles[i]->index = static_cast<int32_t>(i);
}

void CRandomInterpolator::RenumberEdges() {
  for (size_t i = 0; i < tinEdges.size(); ++i) tinEdges[i]->index = static_cast<int32_t>(i);
}
