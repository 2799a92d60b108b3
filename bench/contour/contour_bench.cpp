// Times the stages of a Calculate (corner cutting) on a grid read from a
// file of rows × cols doubles, row after row, with node (r, c) at x = c,
// y = r, and reports them with the process's peak memory as one JSON line:
//   contour_bench <grid file> <rows> <cols> <step>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "contour/grid_contour.h"
#include "platform/framework/control_module.h"

namespace {

class BenchModule final : public zfw::OleControlModule {
 public:
  BenchModule() : OleControlModule({"Zarvo", {}, {}, {}}) {}
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

}  // namespace

ZFW_DEFINE_MODULE(BenchModule)

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <grid file> <rows> <cols> <step>\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  const double step = std::atof(argv[4]);
  CGridContour engine(rows, cols, step, nullptr);
  {
    std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)))) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 2;
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        engine.nodes(r, c).Set(r, c, c, r, values[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)], 1, step);
  }

  Clock::time_point t = Clock::now();
  auto lap = [&t] {
    const double s = SecondsSince(t);
    t = Clock::now();
    return s;
  };
  engine.BuildCoordinateArrays();
  const double arrays = lap();
  engine.ComputeCellCentres(true);
  const double centres = lap();
  engine.PrepareTriLines();
  const double crossings = lap();
  const long long crossingCount = static_cast<long long>(engine.Segments().AllCrossings().size());
  engine.SmoothLines(0, 0.03f);
  const double smoothing = lap();
  const double total = arrays + centres + crossings + smoothing;

  size_t points = 0;
  for (const CContourLine& line : engine.lines) points += line.points.size();
  std::printf(
      "{\"nodes\": %lld, \"crossing_count\": %lld, \"lines\": %zu, \"points\": %zu, \"arrays\": %.4f, \"centres\": %.4f, "
      "\"crossings\": %.4f, \"tracing_and_smoothing\": %.4f, \"total\": %.4f, \"peak_bytes\": %ld}\n",
      static_cast<long long>(rows) * cols, crossingCount, engine.lines.size(), points, arrays, centres, crossings,
      smoothing, total, PeakResidentBytes());
  return 0;
}
