// Modified Shepard and DQR, the gridding methods built on the quadratic
// trend surface.
#include <cmath>
#include <limits>
#include <vector>

#include "interpolation/circle_cell_table.h"
#include "interpolation/least_squares_fits.h"
#include "interpolation/point_bin_grid.h"
#include "interpolation/random_interpolator.h"
#include "interpolation/ring_search.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

struct GatheredPoint {
  float x;
  float y;
  float z;
};

// The modified Shepard estimate at node (row, col): the first nearCount
// sample nodes of the ring walk (never more than the fit holds), each
// blended by ((R − d) / (d·R + 0.001))² with R the farthest one's distance,
// at the value the quadratic fitted to them takes at its own position (its
// own value when they do not determine a quadratic). The mean of those
// values when every weight is 0; NaN when no sample node was met.
float MShepardAtNode(CQuadSurfaceFit& fit, const NodeCellGrid& cells, const PointGrid& nodes,
                     std::span<const double> xs, std::span<const double> ys, int row, int col,
                     int nearCount) {
  const int wanted = std::min(nearCount, fit.Points());
  std::vector<GatheredPoint> points;
  const float x0 = static_cast<float>(xs[static_cast<size_t>(col)]),
              y0 = static_cast<float>(ys[static_cast<size_t>(row)]);
  float r2 = -1.0f;
  WalkRings(
      CircleCellTable(), row, col, cells.Rows(), cells.Cols(),
      [&](int i, int j) {
        if (static_cast<int>(points.size()) >= wanted) return false;
        if (!SampleOnNode(cells, i, j)) return true;
        const GatheredPoint p{static_cast<float>(xs[static_cast<size_t>(j)]),
                              static_cast<float>(ys[static_cast<size_t>(i)]),
                              static_cast<float>(nodes(i, j).z)};
        fit.SetPoint(static_cast<int32_t>(points.size()), p.x, p.y, p.z);
        points.push_back(p);
        const float dx = p.x - x0, dy = p.y - y0;
        r2 = std::max(r2, dx * dx + dy * dy);
        return static_cast<int>(points.size()) < wanted;
      },
      [](int) { return true; });
  if (points.empty()) return std::numeric_limits<float>::quiet_NaN();

  fit.AccumulateSums(static_cast<int32_t>(points.size()));
  fit.BuildNormalEquations();
  const bool fitted = fit.Solve();
  const float r = std::sqrt(r2);
  float weighted = 0.0f, weights = 0.0f, plain = 0.0f;
  for (const GatheredPoint& p : points) {
    const float dx = p.x - x0, dy = p.y - y0;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float q = (r - d) / (d * r + 0.001f);
    const float w = q * q;
    const float v = fitted ? fit.Evaluate(p.x, p.y) : p.z;
    weighted += w * v;
    weights += w;
    plain += v;
  }
  return weights > 0.0f ? weighted / weights : plain / static_cast<float>(points.size());
}

}  // namespace

bool CRandomInterpolator::GridByMShepard(int nearCount) {
  AttachCompactBinGrid();
  MShepardNodes(nearCount);
  return true;
}

void CRandomInterpolator::MShepardNodes(int nearCount) {
  const int rows = rowCount, cols = colCount;
  const std::vector<double> xs = NodeColumnXs(), ys = NodeRowYs();
  // A count beyond the sample nodes would walk every ring of the table.
  const int count = std::min(nearCount, CountSampleNodes(nodeCells));
  CQuadSurfaceFit fit(6, std::max(count, 1));
  const SampleNodeIndex index(nodeCells);
  float smallest = 999999.0f, largest = -999999.0f;
  Grid<double> columns(cols, rows);  // column c of the nodes in row c
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double v = nodeRows(r, c).z;
      if (!SampleOnNode(nodeCells, r, c)) {
        const float estimate = MShepardAtNode(fit, nodeCells, nodeRows, xs, ys, r, c, count);
        v = std::isfinite(estimate) ? estimate : NearestSampleNodeValue(nodeRows, index, r, c);
        smallest = std::min(smallest, static_cast<float>(v));
        largest = std::max(largest, static_cast<float>(v));
      }
      columns(c, r) = v;
    }
  SetNodesByLagrange(columns);
  AfxMessageBox(FormatC("%f  jjjj %f ", static_cast<double>(smallest), static_cast<double>(largest)));
}

bool CRandomInterpolator::GridByDQR() {
  CQuadSurfaceFit fit(6, static_cast<int32_t>(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i)
    fit.SetPoint(static_cast<int32_t>(i), static_cast<float>(samples[i]->x),
                 static_cast<float>(samples[i]->y), static_cast<float>(samples[i]->z));
  fit.AccumulateSums(static_cast<int32_t>(samples.size()));
  fit.BuildNormalEquations();
  if (!fit.Solve()) {
    AfxMessageBox(
        FormatC("DQR: the %zu samples do not determine a quadratic surface; at least six samples "
                "that do not lie on one line or conic are needed.",
                samples.size()));
    return false;
  }
  GridByQuadSurface(fit);
  return true;
}

void CRandomInterpolator::GridByQuadSurface(const CQuadSurfaceFit& fit) {
  InitGridNodes();
  for (CGridNode& node : nodeRows.Cells())
    node.z = fit.Evaluate(static_cast<float>(node.x), static_cast<float>(node.y));
}
