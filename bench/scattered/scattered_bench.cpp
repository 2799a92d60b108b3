// Times CalculateRandom by IIDW on samples read from a file of n × (x, y, z)
// doubles, writes the gridded nodes (rows, cols as int32, then x, y, z
// doubles node after node, row after row) to a file, and reports the run
// with the process's peak memory as one JSON line:
//   scattered_bench <samples file> <nodes file> <grid lines> <near samples> <step>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "bench/bench_support.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "platform/framework/message_box.h"

using bench::PeakResidentBytes;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <samples file> <nodes file> <grid lines> <near samples> <step>\n", argv[0]);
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
  zfw::SetMessageBoxHandler([&boxes](std::string_view caption, std::string_view text, UINT) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    ++boxes;
    return IDOK;
  });

  CZarvoCtrl control;
  control.InitialRandomIIDW(std::atoi(argv[3]), std::atoi(argv[4]), static_cast<float>(std::atof(argv[5])), 1);
  for (size_t i = 0; i + 2 < samples.size(); i += 3) control.AddPointRandom(samples[i], samples[i + 1], samples[i + 2]);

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
  std::printf("{\"samples\": %zu, \"rows\": %d, \"cols\": %d, \"lines\": %zu, \"seconds\": %.4f, "
              "\"peak_bytes\": %ld, \"messages\": %d}\n",
              samples.size() / 3, engine.rows, engine.cols, engine.lines.size(), seconds, PeakResidentBytes(), boxes);
  return out ? 0 : 1;
}
