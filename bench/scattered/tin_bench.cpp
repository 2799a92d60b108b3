// Times the network's build (CalculateRandom with method code 5) and its
// contouring (TIN2Contours) on samples read from a file of n × (x, y, z)
// doubles, evaluates the network's linear surface at the query points of a
// second file of m × (x, y) doubles (NaN outside the network) into a third,
// and reports the run with the process's peak memory as one JSON line:
//   tin_bench <samples file> <query file> <values file> <contour step>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "bench/bench_support.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "interpolation/random_interpolator.h"
#include "platform/com/bstr.h"
#include "platform/framework/message_box.h"

namespace {

std::vector<double> ReadDoubles(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<double> v(in ? static_cast<size_t>(in.tellg()) / sizeof(double) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
  return v;
}

// The linear surface of the network at each query point, by a bucket grid
// of the triangles' bounding boxes.
std::vector<double> SurfaceAt(const CRandomInterpolator& tin, const std::vector<double>& query) {
  const double x0 = tin.xMin, y0 = tin.yMin;
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(tin.tinTriangles.size()))));
  const double cw = (tin.xMax - x0) / side + 1e-12, ch = (tin.yMax - y0) / side + 1e-12;
  std::vector<std::vector<const CTinTriangle*>> buckets(static_cast<size_t>(side) * side);
  const auto cell = [&](double v, double origin, double size) {
    return std::clamp(static_cast<int>((v - origin) / size), 0, side - 1);
  };
  for (const auto& t : tin.tinTriangles) {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const CRandomPoint* c : t->corners) {
      minX = std::min(minX, c->x), maxX = std::max(maxX, c->x);
      minY = std::min(minY, c->y), maxY = std::max(maxY, c->y);
    }
    for (int i = cell(minY, y0, ch); i <= cell(maxY, y0, ch); ++i)
      for (int j = cell(minX, x0, cw); j <= cell(maxX, x0, cw); ++j) buckets[i * side + j].push_back(t.get());
  }
  std::vector<double> values;
  for (size_t q = 0; q + 1 < query.size(); q += 2) {
    const double x = query[q], y = query[q + 1];
    double value = std::numeric_limits<double>::quiet_NaN();
    for (const CTinTriangle* t : buckets[cell(y, y0, ch) * side + cell(x, x0, cw)]) {
      const CRandomPoint &a = *t->corners[0], &b = *t->corners[1], &c = *t->corners[2];
      const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
      const double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
      const double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
      const double l3 = 1 - l1 - l2;
      if (l1 >= -1e-9 && l2 >= -1e-9 && l3 >= -1e-9) {
        value = l1 * a.z + l2 * b.z + l3 * c.z;
        break;
      }
    }
    values.push_back(value);
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <samples file> <query file> <values file> <contour step>\n", argv[0]);
    return 2;
  }
  const std::vector<double> samples = ReadDoubles(argv[1]), query = ReadDoubles(argv[2]);
  int boxes = 0;
  zfw::SetMessageBoxHandler([&boxes](std::string_view, std::string_view text, UINT) {
    if (boxes++ < 5) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return IDOK;
  });
  const float step = static_cast<float>(std::atof(argv[4]));
  CZarvoCtrl control;
  control.InitialRandomTIN(step);
  for (size_t i = 0; i + 2 < samples.size(); i += 3)
    control.AddPointRandom(samples[i], samples[i + 1], samples[i + 2]);

  const auto start = bench::Clock::now();
  control.CalculateRandom();
  const double build = bench::SecondsSince(start);
  const auto contourStart = bench::Clock::now();
  BStr none("");
  control.TIN2Contours(step, *none.Address());
  const double contour = bench::SecondsSince(contourStart);

  const CRandomInterpolator& tin = *control.Engine()->interpolator;
  const std::vector<double> values = SurfaceAt(tin, query);
  std::ofstream(argv[3], std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()),
             static_cast<std::streamsize>(values.size() * sizeof(double)));
  std::printf(
      "{\"samples\": %zu, \"kept\": %zu, \"triangles\": %zu, \"lines\": %zu, \"build_seconds\": %.4f, "
      "\"contour_seconds\": %.4f, \"peak_bytes\": %ld, \"messages\": %d}\n",
      samples.size() / 3, tin.samples.size(), tin.tinTriangles.size(), control.Engine()->lines.size(), build,
      contour, bench::PeakResidentBytes(), boxes);
  return 0;
}
