// Stream lines of an analytic field of a few vortices on an n × n grid
// over [0, 1]², traced from the regular seeds, and arrow polygons of an
// 8-vertex model for many arrows. Prints one JSON object.
//
//   stream_bench [n] [density] [arrows]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/arrow_set.h"
#include "analysis/stream_line_field.h"
#include "bench/bench_support.h"

namespace {

// The field of four vortices of alternating sense.
void Vortices(double x, double y, double& u, double& v) {
  // Each entry is centre x, centre y and sense: +1 turns counter-clockwise, -1 clockwise.
  static constexpr double kCentres[4][3] = {{0.3, 0.3, 1}, {0.7, 0.3, -1}, {0.3, 0.7, -1}, {0.7, 0.7, 1}};
  u = v = 0;
  for (const auto& c : kCentres) {
    const double dx = x - c[0], dy = y - c[1];
    // The weight falls off as a Gaussian and the velocity is the offset turned by 90 degrees, so
    // one vortex is still at its centre and fastest at distance 0.1, where its speed is 0.1 *
    // exp(-0.5), about 0.061.
    const double w = c[2] * std::exp(-(dx * dx + dy * dy) / 0.02);
    u += -dy * w;
    v += dx * w;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 500;
  const int density = argc > 2 ? std::atoi(argv[2]) : 30;
  const int arrows = argc > 3 ? std::atoi(argv[3]) : 10000;

  CStreamLineField field;
  field.maxWhirlIndex = 50;
  field.DistBetweenLines = 2;
  // n nodes span [0, 1] with n - 1 gaps, so n must be at least 2; 500 nodes lie 1/499 apart.
  const double spacing = 1.0 / (n - 1);
  field.Initialize(n, n, 0, 1, 0, 1, static_cast<float>(spacing * 0.3), density);
  for (int i = 0; i < n; ++i)
    field.xAxis[static_cast<size_t>(i)] = field.yAxis[static_cast<size_t>(i)] = i * spacing;
  // Here the row index runs fastest: with n = 500, row 2 of column 3 is element 2 + 3 * 500 =
  // 1502. The column gives x and the row gives y.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      Vortices(c * spacing, r * spacing, field.u[static_cast<size_t>(r) + static_cast<size_t>(c) * n],
               field.v[static_cast<size_t>(r) + static_cast<size_t>(c) * n]);
  const bench::Clock::time_point traceStart = bench::Clock::now();
  field.TraceAll(false, 0);
  const double traceSeconds = bench::SecondsSince(traceStart);
  size_t points = 0;
  for (const StreamLine& line : field.lines) points += line.points.size();

  CArrowSet set;
  NewArrowModel(0, 1, 0.01f, 0.03f);
  // The outline points along +x with unit length and closes by repeating its first vertex, so the
  // eight entries hold seven distinct corners. Naming std::pair in the first entry fixes the
  // list's element type for the rest.
  for (const auto& [x, y] : {std::pair{0.0, -0.05},
                             {0.7, -0.05},
                             {0.7, -0.15},
                             {1.0, 0.0},
                             {0.7, 0.15},
                             {0.7, 0.05},
                             {0.0, 0.05},
                             {0.0, -0.05}})
    AddVertexToLastArrowModel(static_cast<float>(x), static_cast<float>(y));
  // Rounding up gives every arrow its own cell: 10000 arrows fill 100 × 100, while 10 arrows take
  // a 4 × 4 layout with six cells empty.
  const int side = static_cast<int>(std::ceil(std::sqrt(arrows)));
  for (int k = 0; k < arrows; ++k) {
    // The remainder picks the column and the integer quotient the row, with 0.5 centring the arrow
    // in its cell; for side 100, k = 250 lands at (0.505, 0.025).
    const double x = (k % side + 0.5) / side, y = (k / side + 0.5) / side;
    double u = 0, v = 0;
    Vortices(x, y, u, v);
    set.AddArrow(static_cast<float>(std::hypot(u, v)), static_cast<float>(std::atan2(v, u)),
                 static_cast<float>(x), static_cast<float>(y));
  }
  const bench::Clock::time_point arrowStart = bench::Clock::now();
  set.CreateArrows();
  const double arrowSeconds = bench::SecondsSince(arrowStart);

  std::printf(
      "{\"n\": %d, \"density\": %d, \"lines\": %zu, \"points\": %zu, \"trace_seconds\": %.4f, "
      "\"arrows\": %d, \"arrow_seconds\": %.4f, \"peak_bytes\": %ld}\n",
      n, density, field.lines.size(), points, traceSeconds, set.GetPolygonCount(), arrowSeconds,
      bench::PeakResidentBytes());
}
