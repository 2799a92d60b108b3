// Contour polygons of lines that the contour engine traced on grids with
// peaks, pits, saddles, plateaus and blank nodes: they tile the grid, each
// is valid, and the engine's surface lies in each polygon's band; a busy
// grid's are the same on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tests/components/display_fixture.h"
#include "tests/contour/engine_fixture.h"

namespace {

Values ValuesOf(int rows, int cols, double (*f)(double, double)) {
  Values z(rows, std::vector<double>(cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) z[r][c] = f(c, r);
  return z;
}

struct Sample {
  double x, y, z;
};

// The centroids of the engine's four triangles in every cell, with the
// value its linear surface takes there.
std::vector<Sample> SurfaceSamples(CGridContour& e) {
  std::vector<Sample> samples;
  for (int r = 0; r + 1 < e.rows; ++r)
    for (int c = 0; c + 1 < e.cols; ++c) {
      const MeshPoint m = e.Centres()(r, c);
      const CGridNode* corners[4] = {&e.nodes(r, c), &e.nodes(r, c + 1), &e.nodes(r + 1, c + 1),
                                     &e.nodes(r + 1, c)};
      for (int k = 0; k < 4; ++k) {
        const CGridNode& a = *corners[k];
        const CGridNode& b = *corners[(k + 1) % 4];
        samples.push_back({(a.x + b.x + m.x) / 3, (a.y + b.y + m.y) / 3, (a.z + b.z + m.z) / 3});
      }
    }
  return samples;
}

// Node (r, c) at x = x0 + c·dx, y = y0 + r·dy.
struct Axes {
  double x0 = 0, dx = 1, y0 = 0, dy = 1;
};

// The engine's lines over z and the polygons built from them, with the
// engine's surface sampled before smoothing.
struct EnginePolygons {
  std::vector<Sample> samples;
  Rect r;
  std::vector<ReadPolygon> polygons;
};

EnginePolygons PolygonsOfEngineLines(const Values& z, const std::vector<float>& levels, Axes axes = {},
                                     int smoothing = 2) {
  std::unique_ptr<CGridContour> engine = EngineWith(z, 1.0, levels);
  for (int row = 0; row < engine->rows; ++row)
    for (int col = 0; col < engine->cols; ++col)
      engine->nodes(row, col).Set(row, col, axes.x0 + col * axes.dx, axes.y0 + row * axes.dy, z[row][col], 1,
                                  engine->step);
  PrepareCrossings(*engine, false);
  EnginePolygons result;
  // The centres go with the smoothing.
  result.samples = SurfaceSamples(*engine);
  engine->SmoothLines(smoothing, 0.03f);
  std::vector<TestLine> lines;
  for (const CContourLine& line : engine->lines) {
    TestLine copy{static_cast<float>(line.level), line.closed != 0, {}};
    for (const LinePoint& p : line.points) copy.points.push_back({p.x, p.y});
    lines.push_back(copy);
  }
  EXPECT_FALSE(lines.empty());
  const int rows = engine->rows, cols = engine->cols;
  const CGridNode &first = engine->nodes(0, 0), &last = engine->nodes(rows - 1, cols - 1);
  result.r = {static_cast<float>(first.x), static_cast<float>(last.x), static_cast<float>(first.y),
              static_cast<float>(last.y)};
  const auto zAt = [&](int row, int col) { return static_cast<float>(engine->nodes(row, col).z); };
  ComPtr<IDisplayServer> d = NewDisplay();
  HandOver(*d.Get(), lines, engine->GetLevels(), result.r,
           {zAt(0, 0), zAt(0, cols - 1), zAt(rows - 1, cols - 1), zAt(rows - 1, 0)});
  EXPECT_EQ(d->ConvertToPolygon(), S_OK);
  result.polygons = ReadPolygons(*d.Get());
  return result;
}

void ExpectPolygonsOfEngineLines(const Values& z, const std::vector<float>& levels, bool checkBands = true,
                                 Axes axes = {}) {
  const auto [samples, r, polygons] = PolygonsOfEngineLines(z, levels, axes);
  ExpectTiling(polygons, r);
  if (!checkBands) return;

  const float lowest = *std::min_element(levels.begin(), levels.end());
  const float highest = *std::max_element(levels.begin(), levels.end());
  PolygonGeometries g(polygons);
  int located = 0, wrong = 0;
  for (const Sample& s : samples) {
    const int p = g.Locate(s.x, s.y);
    if (p < 0) continue;  // on a line
    ++located;
    const ReadPolygon& polygon = polygons[p];
    const bool below = polygon.maxValue <= lowest, above = polygon.minValue >= highest;
    if ((!below && s.z < polygon.minValue - 1e-3) || (!above && s.z > polygon.maxValue + 1e-3)) {
      if (++wrong <= 5)
        ADD_FAILURE() << "value " << s.z << " at " << s.x << "," << s.y << " outside [" << polygon.minValue
                      << ", " << polygon.maxValue << "]";
    }
  }
  EXPECT_GT(located, static_cast<int>(samples.size()) * 9 / 10);
  EXPECT_EQ(wrong, 0);
}

std::vector<float> Levels(float from, float to, float step) {
  std::vector<float> levels;
  for (float v = from; v <= to + step / 2; v += step) levels.push_back(v);
  return levels;
}

}  // namespace

TEST(DisplayEnginePolygons, PeaksAndPits) {
  ExpectPolygonsOfEngineLines(
      ValuesOf(31, 37, [](double x, double y) { return 10 * std::sin(x / 3) * std::cos(y / 4); }),
      Levels(-8, 8, 2));
}

TEST(DisplayEnginePolygons, SaddleThroughALevel) {
  ExpectPolygonsOfEngineLines(ValuesOf(21, 21, [](double x, double y) { return (x - 10) * (y - 10); }),
                              Levels(-60, 60, 15));
}

TEST(DisplayEnginePolygons, PlateausOnAndBetweenLevels) {
  ExpectPolygonsOfEngineLines(ValuesOf(25, 25,
                                       [](double x, double y) {
                                         const double d = std::hypot(x - 12, y - 12);
                                         return d < 4 ? 5.0 : d < 7 ? 2.5 : d < 9 ? 9 - d : 0.0;
                                       }),
                              {1, 2, 3, 4, 5});
}

TEST(DisplayEnginePolygons, BlankNodes) {
  Values z = ValuesOf(25, 30, [](double x, double y) { return 4 * std::sin(x / 4) + 3 * std::cos(y / 5); });
  for (auto [r, c] : {std::pair{5, 5}, {12, 14}, {12, 15}, {13, 14}, {0, 29}, {24, 0}, {20, 22}})
    z[r][c] = CGridContour::kBlank;
  ExpectPolygonsOfEngineLines(z, Levels(-6, 6, 1));
}

// However narrow the grid is against its coordinates, and however near the
// ends of the range of 4-byte reals, its lines stay apart.
TEST(DisplayEnginePolygons, StripsAndTallGrids) {
  const Values waves =
      ValuesOf(41, 21, [](double x, double y) { return 10 * std::sin(x / 2.5) * std::cos(y / 6); });
  const struct {
    const char* name;
    Axes axes;
  } grids[] = {
      {"a strip 0.01 wide and 10^6 tall", {0, 0.0005, 0, 25000}},
      {"a tall grid", {0, 0.05, 0, 25000}},
      {"a wide strip off the origin", {-4e5, 20000, 3, 0.00025}},
      {"a grid wider than 4-byte reals reach", {-3e38, 3e37, 0, 0.0001}},
      {"a thread of huge height at tiny coordinates", {0, 1e-31, 0, 1e35}},
  };
  for (const auto& grid : grids) {
    SCOPED_TRACE(grid.name);
    ExpectPolygonsOfEngineLines(waves, Levels(-9, 9, 1), true, grid.axes);
  }
}

// A busy grid, a smooth surface with noise and a level every step, its
// lines left unsmoothed, brings the builder's threaded passes long rings,
// crowded clusters and islands: its polygons on four threads are those of
// one thread, to the last bit.
TEST(DisplayEnginePolygons, ABusyGridGivesTheSamePolygonsOnOneThreadAndOnFour) {
  uint64_t state = 1;
  auto noise = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return 8.0 * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
  };
  Values z(200, std::vector<double>(210));
  for (size_t r = 0; r < z.size(); ++r)
    for (size_t c = 0; c < z[r].size(); ++c)
      z[r][c] = 100 * std::sin(c / 23.0) * std::cos(r / 31.0) + noise();
  const std::vector<float> levels = Levels(-100, 100, 5);
  std::vector<ReadPolygon> serial, threaded;
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    (*threads == '1' ? serial : threaded) = PolygonsOfEngineLines(z, levels, {}, 0).polygons;
  }
  unsetenv("ZARVO_THREADS");
  ASSERT_GT(serial.size(), 1000u);
  ExpectSamePolygons(threaded, serial);
}
