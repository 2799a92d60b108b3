/*
 * Turns lattice coordinates into fractional grid indices and interpolates the grid there.
 * LatticeOf first settles the node counts or refuses them with a message. IndexOf then places each
 * column and row along its axis samples, a Lagrange window is made for each, and every node
 * combines one column window with one row window. The server gets its calls only after all windows
 * are ready.
 */
#include "contour/data_file_output.h"

#include <cmath>
#include <limits>
#include <vector>

#include "interpolation/lagrange_2d.h"
#include "platform/com/c_locale.h"
#include "platform/com/dispatch_exception.h"
#include "platform/framework/message_box.h"

namespace {

constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

// The lattice count of one axis: the quotient in 4-byte reals, its rounding
// in doubles; NaN when the quotient is not a number.
double LatticeCount(float start, float end, float interval) {
  // From 0 to 10 by 3 the quotient 3.33 rounds to 3, giving 4 nodes; from 0 to 11 it rounds to 4,
  // and the fifth node lies at 12, past the end.
  const float quotient = (end - start) / interval;
  if (!std::isfinite(quotient)) return std::numeric_limits<double>::quiet_NaN();
  return std::floor(static_cast<double>(quotient) + 0.5) + 1.0;
}

// Converting NaN or a double beyond the int range is undefined, so the message shows 0 for those.
int ShownCount(double count) {
  return std::isfinite(count) && std::fabs(count) <= kInt32Max ? static_cast<int>(count) : 0;
}

bool UsableInterval(float interval) { return interval > 0.0f && std::isfinite(interval); }

}  // namespace

std::optional<Lattice> LatticeOf(const DataFileOutput& s) {
  const double cols = LatticeCount(s.XStart, s.XEnd, s.XInterval);
  const double rows = LatticeCount(s.YStart, s.YEnd, s.YInterval);
  // A NaN count fails these comparisons, and the product is taken in doubles, where it cannot
  // wrap.
  const bool fits = cols >= 1.0 && rows >= 1.0 && cols * rows <= kInt32Max;
  // The intervals need their own test: from 10 to 0 by -5 the count is an acceptable 3.
  if (!UsableInterval(s.XInterval) || !UsableInterval(s.YInterval) || !fits) {
    AfxMessageBox(FormatC("Wrong Row or Col Number.Check parameters in SetOutputDirection,please.\n%d,%d ",
                          ShownCount(rows), ShownCount(cols)));
    return std::nullopt;
  }
  return Lattice{static_cast<int32_t>(rows), static_cast<int32_t>(cols)};
}

float IndexOf(std::span<const AxisSample> samples, float v) {
  if (samples.empty()) return 0.0f;
  if (v < samples.front().coord || samples.size() == 1) return static_cast<float>(samples.front().index);
  if (v > samples.back().coord) return static_cast<float>(samples.back().index);
  // One index unit is taken per gap: between coord 10 at index 2 and coord 20, v = 15 gives 2.5.
  for (size_t u = 0; u + 1 < samples.size(); ++u)
    if (v <= samples[u + 1].coord)
      return static_cast<float>(samples[u].index) +
             (v - samples[u].coord) / (samples[u + 1].coord - samples[u].coord);
  // With ascending coordinates only a v that is not a number gets here, as it fails every
  // comparison above.
  AfxMessageBox("xxxxxxGetrel");
  return static_cast<float>(samples.front().index);
}

void WriteGridToDataFile(IGridFileServer* server, const IndexSpaceGrid& grid,
                         std::span<const AxisSample> xSamples, std::span<const AxisSample> ySamples,
                         const DataFileOutput& settings) {
  const std::optional<Lattice> lattice = LatticeOf(settings);
  if (!lattice || !server) return;
  const std::vector<double> cx = IndexAxis(grid.dataCols), cy = IndexAxis(grid.dataRows);
  std::vector<LagrangeWindow> columns, rows;
  columns.reserve(static_cast<size_t>(lattice->cols));
  rows.reserve(static_cast<size_t>(lattice->rows));
  for (int j = 0; j < lattice->cols; ++j) {
    // Multiplying by j instead of adding the interval repeatedly keeps rounding errors from piling
    // up along the axis.
    const float x = settings.XStart + static_cast<float>(j) * settings.XInterval;
    columns.push_back(LagrangeWindowAt(cx, IndexOf(xSamples, x)));
  }
  for (int i = 0; i < lattice->rows; ++i) {
    const float y = settings.YStart + static_cast<float>(i) * settings.YInterval;
    rows.push_back(LagrangeWindowAt(cy, IndexOf(ySamples, y)));
  }

  ThrowIfFailed(server->CreateGridFile(settings.Path.c_str(), lattice->rows, lattice->cols, settings.XStart,
                                       settings.YStart, settings.XInterval, settings.YInterval));
  // Values go row by row: with 3 columns, row 1, column 2 lands at 5. The casts come before the
  // product so that it is formed in size_t.
  std::vector<float> values(static_cast<size_t>(lattice->rows) * static_cast<size_t>(lattice->cols));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < columns.size(); ++j)
      values[i * columns.size() + j] =
          static_cast<float>(LagrangeEvaluate(columns[j], rows[i], grid.zs, grid.dataRows));
  ThrowIfFailed(server->SetValues(values.data(), static_cast<int64_t>(values.size())));
  ThrowIfFailed(server->Finish());
}
