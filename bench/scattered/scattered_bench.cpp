// Times CalculateRandom by one gridding method (IIDW unless named) on
// samples read from a file of n × (x, y, z) doubles, writes the gridded
// nodes (rows, cols as int32, then x, y, z doubles node after node, row
// after row) to a file, times the contouring alone by contouring the grid
// once more, and reports the runs with the process's peak memory as one
// JSON line:
//   scattered_bench <samples file> <nodes file> <grid lines> <near samples> <step> [method [distance]]
// The methods: IIDW, Cressman, IDW2 (power 2 within distance, in the
// normalised units of the run), MShepard, DQR, NN, Kriging, CFWAI, CFPAI
// (power 1), TPS, LocalTPS.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/random_interpolator.h"

using bench::PeakResidentBytes;

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8) {
    std::fprintf(
        stderr,
        "usage: %s <samples file> <nodes file> <grid lines> <near samples> <step> [method [distance]]\n",
        argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::vector<double> samples(in ? static_cast<size_t>(in.tellg()) / sizeof(double) : 0);
  if (!in.seekg(0) || !in.read(reinterpret_cast<char*>(samples.data()),
                               static_cast<std::streamsize>(samples.size() * sizeof(double)))) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  int boxes = 0;
  bench::CountMessageBoxes(&boxes);

  CZarvoCtrl control;
  const int lines = std::atoi(argv[3]), near = std::atoi(argv[4]);
  const float step = static_cast<float>(std::atof(argv[5]));
  const float distance = argc > 7 ? static_cast<float>(std::atof(argv[7])) : 10.0f;
  const std::map<std::string, std::function<void()>> selectors = {
      {"IIDW", [&] { control.InitialRandomIIDW(lines, near, step, 1); }},
      {"Cressman", [&] { control.InitialRandomCressman(lines, near, step, 0.001f, 1); }},
      {"IDW2", [&] { control.InitialRandomIDW2(lines, distance, 2, step, 1, 1, 0); }},
      {"MShepard", [&] { control.InitialRandomMShepard(lines, near, step, 1); }},
      {"DQR", [&] { control.InitialRandomDQR(lines, step); }},
      {"NN", [&] { control.InitialRandomNN(step, 1, 0); }},
      {"Kriging", [&] { control.InitialRandomKrigingOK(lines, near, step, 1, 0); }},
      {"CFWAI", [&] { control.InitialRandomCFWAI(lines, step, 1); }},
      {"CFPAI", [&] { control.InitialRandomCFPAI(lines, near, step, 1, 1); }},
      {"TPS", [&] { control.InitialRandomTPSpline(lines, step, 1); }},
      {"LocalTPS", [&] { control.InitialRandomLocalTPSpline(lines, near, step, 0.2f, 1); }},
  };
  const auto selector = selectors.find(argc > 6 ? argv[6] : "IIDW");
  if (selector == selectors.end()) {
    std::fprintf(stderr, "unknown method %s\n", argv[6]);
    return 2;
  }
  selector->second();
  for (size_t i = 0; i + 2 < samples.size(); i += 3)
    control.AddPointRandom(samples[i], samples[i + 1], samples[i + 2]);

  const auto start = bench::Clock::now();
  control.CalculateRandom();
  const double seconds = bench::SecondsSince(start);

  const CGridContour& engine = *control.Engine();
  std::ofstream out(argv[2], std::ios::binary);
  const int32_t size[2] = {engine.rows, engine.cols};
  out.write(reinterpret_cast<const char*>(size), sizeof size);
  for (const CGridNode& node : engine.nodes.Cells()) {
    const double xyz[3] = {node.x, node.y, node.z};
    out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
  }
  if (!out.flush()) return 1;
  const size_t lineCount = engine.lines.size();
  const long peak = PeakResidentBytes();
  const int messages = boxes;

  double contourSeconds = 0.0;
  if (engine.HasNodeGrid()) {
    const int smooth = engine.interpolator->Smooth;
    const auto contourStart = bench::Clock::now();
    control.Calculate3(0, 0, smooth < 0 ? 2 : smooth);
    contourSeconds = bench::SecondsSince(contourStart);
  }
  std::printf(
      "{\"samples\": %zu, \"rows\": %d, \"cols\": %d, \"lines\": %zu, \"seconds\": %.4f, "
      "\"contour_seconds\": %.4f, \"peak_bytes\": %ld, \"messages\": %d}\n",
      samples.size() / 3, engine.rows, engine.cols, lineCount, seconds, contourSeconds, peak, messages);
  return 0;
}
