// Times the contour polygons of a grid: the engine's Calculate stages
// (corner cutting) trace the lines, the control's hand-over copies them into
// the display component, and ConvertToPolygon builds the polygons. The grid
// is a file of rows × cols doubles, row after row, node (r, c) at x = c,
// y = r. Reports one JSON line with the process's peak memory and its
// resident memory before ConvertToPolygon (the lines in the engine and in
// the component), and a hash of the polygons:
//   display_polygons_bench <grid file> <rows> <cols> <step>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "components/display/display_server.h"
#include "contour/grid_contour.h"
#include "platform/com/runtime.h"
#include "platform/framework/parallel_for.h"

namespace {

using namespace bench;

// The control's hand-over with grid bounds, in its order of calls, the
// lines on threads.
bool HandOver(const CGridContour& engine, IDisplayServer& d) {
  const std::vector<float>& levels = engine.GetLevels();
  bool ok = d.Clear() == S_OK && d.SetLevels(levels.data(), static_cast<int32_t>(levels.size())) == S_OK &&
            (!levels.empty() || d.SetLevelStep(static_cast<float>(engine.step)) == S_OK) &&
            d.SetLineCount(static_cast<int32_t>(engine.lines.size())) == S_OK;
  std::atomic<bool> linesOk{ok};
  zfw::ParallelFor(engine.lines.size(), 256, [&](size_t begin, size_t end) {
    for (size_t i = begin; linesOk && i < end; ++i) {
      const CContourLine& line = engine.lines[i];
      const int32_t index = static_cast<int32_t>(i);
      linesOk = d.SetLineValue(index, static_cast<float>(line.level), line.closed ? 1 : 0) == S_OK &&
                d.SetLineStyle(index, line.colour, line.size) == S_OK &&
                d.SetLinePoints(index, reinterpret_cast<const double*>(line.points.data()),
                                static_cast<int32_t>(line.points.size())) == S_OK;
    }
  });
  ok = linesOk;
  const auto z = [&](int r, int c) { return static_cast<float>(engine.nodes(r, c).z); };
  const int last = engine.rows - 1, right = engine.cols - 1;
  return ok && d.SetCornerValues(z(0, 0), z(0, right), z(last, right), z(last, 0)) == S_OK &&
         d.SetShowProgress(0) == S_OK &&
         d.SetGridBounds(static_cast<float>(engine.nodes(0, 0).x),
                         static_cast<float>(engine.nodes(last, right).x),
                         static_cast<float>(engine.nodes(0, 0).y),
                         static_cast<float>(engine.nodes(last, right).y)) == S_OK;
}

// What the benchmark reads back from the polygons: their net areas (holes
// taken out), which tile the grid rectangle when they add up to its area,
// and a hash of everything a caller can get (points, values, areas, hole
// indices), equal between two builds exactly when their polygons are.
struct Readback {
  double netArea = 0;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits

  template <class T>
  void Mix(T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  }
};

Readback ReadBack(IDisplayServer& d, int32_t polygonCount) {
  Readback back;
  back.Mix(polygonCount);
  for (int32_t p = 0; p < polygonCount; ++p) {
    int32_t pointCount = 0, holeCount = 0;
    float low = 0, high = 0, withoutHoles = 0, withHoles = 0;
    if (d.GetPolygonInfo(p, &pointCount, &low, &high, &withoutHoles, &withHoles) != S_OK) continue;
    back.netArea += withHoles;
    back.Mix(pointCount), back.Mix(low), back.Mix(high), back.Mix(withoutHoles), back.Mix(withHoles);
    for (int32_t i = 0; i < pointCount; ++i) {
      float x = 0, y = 0;
      d.GetPolygonPoint(p, i, &x, &y);
      back.Mix(x), back.Mix(y);
    }
    d.GetPolygonHoleCount(p, &holeCount);
    back.Mix(holeCount);
    for (int32_t h = 0; h < holeCount; ++h) {
      int32_t index = -1;
      d.GetHolePolygonIndex(p, h, &index);
      back.Mix(index);
    }
  }
  return back;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <grid file> <rows> <cols> <step>\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[2]), cols = std::atoi(argv[3]);
  CGridContour engine(rows, cols, std::atof(argv[4]), nullptr);
  if (!ReadGrid(argv[1], engine)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  ComPtr<IDisplayServer> display;
  if (CoCreateInstance(CLSID_DisplayServer, nullptr, CLSCTX_ALL, IID_IDisplayServer, display.ReceiveVoid()) !=
      S_OK) {
    std::fprintf(stderr, "%s\n", ZcomLastError().c_str());
    return 2;
  }

  Clock::time_point start = Clock::now();
  engine.BuildCoordinateArrays();
  engine.ComputeCellCentres(true);
  engine.PrepareTriLines();
  engine.SmoothLines(0, 0.03f);
  const double contouring = SecondsSince(start);

  start = Clock::now();
  if (!HandOver(engine, *display.Get())) {
    std::fprintf(stderr, "the hand-over failed\n");
    return 1;
  }
  const double handOver = SecondsSince(start);

  const long residentBefore = ResidentBytes();
  start = Clock::now();
  const HRESULT built = display->ConvertToPolygon();
  const double polygons = SecondsSince(start);
  int32_t polygonCount = 0;
  display->GetPolygonCount(&polygonCount);
  if (built != S_OK) {
    std::fprintf(stderr, "ConvertToPolygon failed: 0x%08x\n", static_cast<unsigned>(built));
    return 1;
  }

  const Readback back = ReadBack(*display.Get(), polygonCount);
  size_t points = 0;
  for (const CContourLine& line : engine.lines) points += line.points.size();
  std::printf(
      "{\"lines\": %zu, \"points\": %zu, \"polygons\": %d, \"contouring\": %.4f, \"hand_over\": %.4f, "
      "\"convert_to_polygon\": %.4f, \"resident_before_polygons\": %ld, \"peak_bytes\": %ld, "
      "\"net_area\": %.6g, \"rectangle_area\": %.6g, \"hash\": \"%016llx\"}\n",
      engine.lines.size(), points, polygonCount, contouring, handOver, polygons, residentBefore,
      PeakResidentBytes(), back.netArea, static_cast<double>(rows - 1) * static_cast<double>(cols - 1),
      static_cast<unsigned long long>(back.hash));
  return 0;
}
