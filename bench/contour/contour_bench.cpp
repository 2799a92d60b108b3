// Times the stages of a Calculate (corner cutting), or with "plain" those of
// the plain copy of the traced lines that Calculate3 ends with, on a grid read
// from a file of rows × cols doubles, row after row, with node (r, c) at
// x = c, y = r, and reports them with the process's peak memory and a hash of
// the lines as one JSON line:
//   contour_bench <grid file> <rows> <cols> <step> [plain]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "contour/grid_contour.h"

using namespace bench;

int main(int argc, char** argv) {
  const bool plain = argc == 6 && std::string(argv[5]) == "plain";
  if (argc != 5 && !plain) {
    std::fprintf(stderr, "usage: %s <grid file> <rows> <cols> <step> [plain]\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  const double step = std::atof(argv[4]);
  CGridContour engine(rows, cols, step, nullptr);
  if (!ReadGrid(argv[1], engine)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }

  Clock::time_point t = Clock::now();
  auto lap = [&t] {
    const double s = SecondsSince(t);
    t = Clock::now();
    return s;
  };
  engine.BuildCoordinateArrays();
  const double arrays = lap();
  engine.ComputeCellCentres(!plain);
  const double centres = lap();
  engine.PrepareTriLines();
  const double crossings = lap();
  const long long crossingCount = static_cast<long long>(engine.Segments().AllCrossings().size());
  engine.SmoothLines(plain ? 2 : 0, 0.03f);
  const double smoothing = lap();
  const double total = arrays + centres + crossings + smoothing;

  size_t points = 0;
  for (const CContourLine& line : engine.lines) points += line.points.size();
  std::printf(
      "{\"nodes\": %lld, \"crossing_count\": %lld, \"lines\": %zu, \"points\": %zu, \"arrays\": %.4f, "
      "\"centres\": %.4f, "
      "\"crossings\": %.4f, \"tracing_and_smoothing\": %.4f, \"total\": %.4f, \"peak_bytes\": %ld, "
      "\"lines_hash\": \"%016llx\"}\n",
      static_cast<long long>(rows) * cols, crossingCount, engine.lines.size(), points, arrays, centres,
      crossings, smoothing, total, PeakResidentBytes(), static_cast<unsigned long long>(LinesHash(engine)));
  return 0;
}
