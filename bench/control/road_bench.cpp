// The whole road of a grid through the control, stage by stage: the nodes
// given one by one (Initial, AddPoint), Calculate (which hands the lines to
// the display component), ConvertToPolygon, and the lines and the polygons
// written as shapefiles into <out folder>/lines and <out folder>/polygons.
// The grid is a file of rows × cols doubles, row after row, node (r, c) at
// x = c, y = r. Reports one JSON line with the times, the process's peak
// memory (the whole run's and each stage's) and a hash of the engine's
// lines and of the polygons (every coordinate as the control gives it), so
// that two builds can be shown to give the same results. The shapefile
// writer echoes its records to the standard output; the JSON line is the
// last line:
//   road_bench <grid file> <rows> <cols> <step> <out folder> [lines]
// With "lines" the road ends after the line file (no polygons), for grids
// whose polygons would not fit. The thread count follows ZARVO_THREADS.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "contour/grid_contour.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"

namespace {

using namespace bench;

// FNV-1a over the bytes of values, one after another.
class Hash {
 public:
  template <class T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) state_ = (state_ ^ b) * 0x100000001b3ull;
  }
  uint64_t Value() const { return state_; }

 private:
  uint64_t state_ = 0xcbf29ce484222325ull;
};

uint64_t LinesHash(const CGridContour& engine) {
  Hash h;
  for (const CContourLine& line : engine.lines) {
    h.Add(line.level);
    h.Add(line.closed);
    h.Add(line.points.size());
    for (const LinePoint& p : line.points) {
      h.Add(p.x);
      h.Add(p.y);
    }
  }
  return h.Value();
}

uint64_t PolygonsHash(CZarvoCtrl& control, int polygons, long long* points) {
  Hash h;
  *points = 0;
  for (int p = 0; p < polygons; ++p) {
    int count = 0;
    float low = 0, high = 0, without = 0, with = 0;
    control.GetPolygonPointCountValueArea(p, &count, &low, &high, &without, &with);
    for (float v : {low, high, without, with}) h.Add(v);
    h.Add(count);
    for (int i = 0; i < count; ++i) {
      float x = 0, y = 0;
      control.GetPolygonPointXY(p, i, &x, &y);
      h.Add(x);
      h.Add(y);
    }
    *points += count;
  }
  return h.Value();
}

void WriteShapefile(CZarvoCtrl& control, const std::string& path, const char* kind) {
  BStr file(path), type(kind);
  control.InitializeSHPFile(file.Address(), type.Address());
  control.CreateShapeFile();
}

}  // namespace

int main(int argc, char** argv) {
  const bool linesOnly = argc == 7 && std::strcmp(argv[6], "lines") == 0;
  if (argc != 6 && !linesOnly) {
    std::fprintf(stderr, "usage: %s <grid file> <rows> <cols> <step> <out folder> [lines]\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  const double step = std::atof(argv[4]);
  const std::string folder = argv[5];
  std::vector<double> values;
  if (!ReadValues(argv[1], static_cast<size_t>(rows) * static_cast<size_t>(cols), values)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  int messages = 0;
  CountMessageBoxes(&messages);

  CoInitialize(nullptr);
  int status = 0;
  {
    CZarvoCtrl control;
    Clock::time_point t = Clock::now();
    std::vector<long> stagePeaks;
    auto lap = [&t, &stagePeaks] {
      const double s = SecondsSince(t);
      stagePeaks.push_back(PeakResidentBytes());
      RestartPeak();
      t = Clock::now();
      return s;
    };
    control.Initial(rows, cols, step, 0, 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) control.AddPoint(r, c, c, r, values[static_cast<size_t>(r) * cols + c]);
    values = std::vector<double>();
    const double fill = lap();
    control.Calculate(0, 0);
    const double calculate = lap();
    const long residentAfterCalculate = ResidentBytes();
    int built = 0;
    if (!linesOnly) control.ConvertToPolygon(&built);
    const double polygons = lap();
    WriteShapefile(control, folder + "/lines", "line");
    const double lineFile = lap();
    if (!linesOnly) WriteShapefile(control, folder + "/polygons", "polygon");
    const double polygonFile = lap();
    const long peak = *std::max_element(stagePeaks.begin(), stagePeaks.end());

    const CGridContour& engine = *control.Engine();
    size_t points = 0;
    for (const CContourLine& line : engine.lines) points += line.points.size();
    int polygonCount = 0;
    control.GetPolygonCount(&polygonCount);
    long long polygonPoints = 0;
    const uint64_t polygonHash = PolygonsHash(control, polygonCount, &polygonPoints);
    std::printf(
        "\n{\"nodes\": %lld, \"lines\": %zu, \"points\": %zu, \"polygons\": %d, \"polygon_points\": %lld, "
        "\"fill\": %.4f, \"calculate\": %.4f, \"convert_to_polygon\": %.4f, \"line_file\": %.4f, "
        "\"polygon_file\": %.4f, \"resident_after_calculate\": %ld, \"peak_bytes\": %ld, "
        "\"stage_peaks\": [%ld, %ld, %ld, %ld, %ld], \"messages\": %d, "
        "\"lines_hash\": \"%016llx\", \"polygons_hash\": \"%016llx\"}\n",
        static_cast<long long>(rows) * cols, engine.lines.size(), points, polygonCount, polygonPoints, fill,
        calculate, polygons, lineFile, polygonFile, residentAfterCalculate, peak, stagePeaks[0],
        stagePeaks[1], stagePeaks[2], stagePeaks[3], stagePeaks[4], messages,
        static_cast<unsigned long long>(LinesHash(engine)), static_cast<unsigned long long>(polygonHash));
    if (built != 1 && !linesOnly) status = 1;
  }
  CoUninitialize();
  return status;
}
