// The engine's model: set-up, levels, coordinate arrays, cell centres and
// the value at a point.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "contour/cell_centres.h"

#include "interpolation/random_interpolator.h"
#include "tests/contour/engine_fixture.h"
#include "tests/contour/memory_grid_file.h"
#include "tests/support/message_recorder.h"

// Follows a CGridContour from its construction, with a ready grid or in scattered mode, through
// its contour levels to the coordinate arrays and cell centres that later stages read. EngineWith
// fills the nodes, after which BuildCoordinateArrays must run before ValueAt can give a real
// answer. Levels and step are tied together, since adding a level also resets the step. The last
// two tests build CellCentres directly and compare its results exactly with plain sums over the
// corners, for several grid shapes, steps and thread settings.
TEST(EngineModel, ANewGridIsBlankAndHasItsComponent) {
  MessageRecorder boxes;
  const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
  CGridContour engine(2, 3, 5.0, nullptr, FactoryOf(file));
  EXPECT_EQ(engine.rows, 2);
  EXPECT_EQ(engine.cols, 3);
  EXPECT_EQ(engine.step, 5.0);
  // The values a host sees before it sets anything. The method code is that of the interpolator in
  // scattered mode; a regular grid reports -1.
  EXPECT_EQ(engine.smoothPasses, -1);
  EXPECT_EQ(engine.dataFile.flag, 1);
  EXPECT_EQ(engine.GetMethodCode(), -1);
  EXPECT_EQ(engine.GridFile(), file.Get());
  // Every node starts blank in position as well as in value, so a node that is never filled can be
  // recognised.
  for (const CGridNode& node : engine.nodes.Cells()) {
    EXPECT_EQ(node.x, CGridContour::kBlank);
    EXPECT_EQ(node.y, CGridContour::kBlank);
    EXPECT_EQ(node.z, CGridContour::kBlank);
  }
  EXPECT_EQ(engine.ValueAt(1, 1), 0.0) << "no coordinate arrays yet";
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(EngineModel, WithoutTheGridFileComponentTheEngineIsMadeAllTheSame) {
  MessageRecorder boxes;
  // A factory that returns a null pointer stands for a component that cannot be created. The user
  // gets one box, and the constructor still completes.
  CGridContour engine(2, 2, 1.0, nullptr, [] { return ComPtr<IGridFileServer>(); });
  EXPECT_EQ(engine.GridFile(), nullptr);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Ostrova.dll is missing."});
  // Rows and columns of -1 select scattered mode, which asks for the component too and so adds a
  // second box.
  CGridContour scattered(-1, -1, 1.0, nullptr, [] { return ComPtr<IGridFileServer>(); });
  EXPECT_NE(scattered.interpolator, nullptr);
  EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST(EngineModel, TheComponentIsFinishedWhenTheEngineEnds) {
  // The inner block ends the engine's life before the check, while the test's own pointer keeps
  // the component alive to be read.
  const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
  { CGridContour engine(2, 2, 1.0, nullptr, FactoryOf(file)); }
  EXPECT_EQ(file->finished, 1);
}

TEST(EngineModel, RefusesGridsThatCannotBeMade) {
  EXPECT_EQ(CGridContour::GridSetUpError(3, 4), "");
  // An empty side, a negative side, and a product of 10000000000 nodes, which is too large
  // although each side alone would fit.
  for (auto [rows, cols] : {std::pair{0, 3}, {3, 0}, {1, -2}, {100000, 100000}}) {
    EXPECT_NE(CGridContour::GridSetUpError(rows, cols), "") << rows << " x " << cols;
    // The constructor must refuse what GridSetUpError refuses, so a caller may ask first and avoid
    // the exception.
    EXPECT_THROW(CGridContour(rows, cols, 1.0, nullptr), std::invalid_argument);
  }
}

TEST(EngineModel, ScatteredModeWaitsForItsGrid) {
  CGridContour engine(-1, -1, 2.0, nullptr);
  // Until a grid is installed, rows keeps the -1 it was given, so code that loops over nodes must
  // ask HasNodeGrid first.
  EXPECT_FALSE(engine.HasNodeGrid());
  EXPECT_EQ(engine.rows, -1);
  ASSERT_NE(engine.interpolator, nullptr);
  engine.interpolator->methodCode = 7;
  EXPECT_EQ(engine.GetMethodCode(), 7);
  // The installed grid decides the size; the engine takes its rows and columns from it.
  engine.InstallNodeGrid(PointGrid(4, 5));
  EXPECT_EQ(engine.rows, 4);
  EXPECT_EQ(engine.cols, 5);
}

TEST(EngineModel, CustomLevelsSetTheStepToTheirSmallestGap) {
  auto engine = EngineWith({{0, 0}, {0, 0}}, 7.0);
  struct Step {
    float level;
    double step;
  };
  // The levels add up in one engine. A first level of 10 has no neighbour and gives 1; 25 gives
  // the gap 15, and 12 the gap 2 to 10. The level 0.5 brings the step down to 0.5 although 10 is
  // 9.5 away, while 0.00005 does not bring it down to its own size but to the gap to 0.5.
  const Step steps[] = {{10, 1.0}, {25, 15.0}, {12, 2.0}, {0.5f, 0.5}, {0.00005f, 0.5f - 0.00005f}};
  for (const Step& s : steps) {
    engine->AddCustomStep(s.level);
    EXPECT_DOUBLE_EQ(engine->step, s.step) << "after " << s.level;
  }
  // A lone level below 1 gives its own size instead of 1.
  auto half = EngineWith({{0, 0}, {0, 0}}, 7.0);
  half->AddCustomStep(0.5f);
  EXPECT_EQ(half->step, 0.5);
}

TEST(EngineModel, ALevelAlreadyInTheListOrNotANumberIsNotAdded) {
  MessageRecorder boxes;
  auto engine = EngineWith({{0, 0}, {0, 0}}, 1.0, {4.5f, 10.0f});
  engine->AddCustomStep(4.5f);
  // This literal rounds to the next 4-byte real above 10, about 0.00000095 away, so duplicates are
  // found within a tolerance and not by equality. Were it added, the step would shrink to that
  // tiny gap.
  engine->AddCustomStep(10.0000005f);
  EXPECT_EQ(engine->GetLevels(), (std::vector<float>{4.5f, 10.0f}));
  EXPECT_EQ(engine->step, 5.5) << "the step never becomes 0";
  EXPECT_TRUE(boxes.Boxes().empty());
  // Unlike a duplicate, which is dropped silently, a level that is not finite is reported with a
  // box each time.
  engine->AddCustomStep(std::nanf(""));
  engine->AddCustomStep(INFINITY);
  EXPECT_EQ(engine->GetLevels().size(), 2u);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST(EngineModel, LevelsAreUsedInAscendingOrderAndCopied) {
  // The levels are given out of order on purpose; they must be sorted by the time the crossings
  // have been prepared.
  auto engine = EngineWith({{0, 0}, {0, 0}}, 1.0, {30, 10, 20});
  PrepareCrossings(*engine);
  EXPECT_EQ(engine->GetLevels(), (std::vector<float>{10, 20, 30}));

  CGridContour copy(2, 2, 3.0, nullptr);
  // The copy takes the step along with the levels, so its own 3.0 is replaced.
  copy.CopyLevelsFrom(*engine);
  EXPECT_EQ(copy.GetLevels(), engine->GetLevels());
  EXPECT_EQ(copy.step, engine->step);
}

TEST(EngineModel, CoordinateArraysDescribeTheGridColumnAfterColumn) {
  // With a step of 100 none of the values 1 to 6 is moved off a multiple, so they can be compared
  // exactly.
  auto engine = EngineWith({{1, 2, 3}, {4, 5, 6}}, 100.0);
  engine->BuildCoordinateArrays();
  EXPECT_EQ(engine->Xs(), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(engine->Ys(), (std::vector<double>{0, 1}));
  // A value lies at index c * rows + r: the 4 of row 1, column 0 comes second, before the 2 of row
  // 0, column 1.
  EXPECT_EQ(std::vector<double>(engine->Zs().begin(), engine->Zs().end()),
            (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(engine->DataRows(), 2);
  EXPECT_EQ(engine->DataCols(), 3);
  // ValueAt takes x, the column, before y, the row: at (2, 1) it gives 3 * 1 + 2 + 1 = 6.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(engine->ValueAt(c, r), 3 * r + c + 1);
}

TEST(EngineModel, CellCentresAreTheMeansOfTheirCorners) {
  // The zeros fill the first row and column so that the centre under test, (1, 1), lies outside
  // the first row and column of centres, which are kept off the levels even without snapping. Its
  // corners 1, 2, 3 and 4 give 2.5.
  auto engine = EngineWith({{0, 0, 0}, {0, 1, 2}, {0, 3, 4}}, 1.0);
  engine->ComputeCellCentres(true);
  ASSERT_EQ(engine->Centres().Rows(), 2);
  ASSERT_EQ(engine->Centres().Cols(), 2);
  const MeshPoint centre = engine->Centres()(1, 1);
  EXPECT_EQ(centre.z, 2.5);
  EXPECT_EQ(centre.x, 1.5);
  EXPECT_EQ(centre.y, 1.5);

  // Snapping moves a centre near a multiple of the step off it.
  auto snapped = EngineWith({{0, 0, 0}, {0, 3, 3}, {0, 3, 3.016}}, 1.0);
  // The mean is (3 + 3 + 3 + 3.016) / 4 = 3.004, too close to the level 3, so snapping moves it to
  // 3.01.
  snapped->ComputeCellCentres(true);
  EXPECT_DOUBLE_EQ(snapped->Centres()(1, 1).z, 3.01);
  snapped->ComputeCellCentres(false);
  // The corners are rounded to 4-byte reals before they are added, so the mean is close to 3.004
  // but not exact.
  EXPECT_NEAR(snapped->Centres()(1, 1).z, 3.004, 1e-7);

  // Nodes never filled keep the blank and pass it on.
  CGridContour blank(3, 3, 1.0, nullptr);
  // Node (2, 2) alone stays blank. With three corners at 0, the centre is a quarter of the blank,
  // so it no longer equals the blank and cannot be recognised by comparing with it.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r != 2 || c != 2) blank.nodes(r, c).Set(r, c, c, r, 0, 1, 1.0);
  blank.ComputeCellCentres(false);
  EXPECT_EQ(blank.Centres()(1, 1).z, 250000.0);
}

// A grid whose nodes share x down the columns and y along the rows gives its
// centres the means of their corners as one whose nodes do not, whichever
// node leaves the shared axes (the last row and column are reached only by
// the last cells).
TEST(EngineModel, CentresOfSharedAndUnsharedAxesAreTheMeansOfTheirCorners) {
  struct Move {
    int row, col;
    double dx, dy;
  };
  // The first entry moves nothing and keeps the axes shared. The others move one node inside the
  // grid or on its last row or column, so a test for shared axes that stops too early would give a
  // wrong centre.
  for (const Move& move : {Move{0, 0, 0.0, 0.0}, Move{3, 2, 0.05, 0.0}, Move{4, 5, 0.0, 0.05},
                           Move{4, 0, 0.05, 0.0}, Move{0, 5, 0.0, 0.05}}) {
    const std::string moveOne = "node (" + std::to_string(move.row) + ", " + std::to_string(move.col) + ")";
    PointGrid nodes(5, 6);
    for (int r = 0; r < nodes.Rows(); ++r)
      for (int c = 0; c < nodes.Cols(); ++c)
        nodes(r, c).Set(r, c, 0.1 * c * c + 0.3, 0.7 * r + 0.01 * r * r, r - c, 1, 1.0);
    nodes(move.row, move.col).x += move.dx;
    nodes(move.row, move.col).y += move.dy;
    const CellCentres centres(nodes, false, 1.0);
    ASSERT_EQ(centres.Rows(), 4);
    ASSERT_EQ(centres.Cols(), 5);
    for (int r = 0; r < centres.Rows(); ++r)
      for (int c = 0; c < centres.Cols(); ++c) {
        const CGridNode &a = nodes(r, c), &b = nodes(r, c + 1), &d = nodes(r + 1, c),
                        &e = nodes(r + 1, c + 1);
        EXPECT_EQ(centres(r, c).x, (a.x + b.x + d.x + e.x) / 4.0) << moveOne << " " << r << " " << c;
        EXPECT_EQ(centres(r, c).y, (a.y + b.y + d.y + e.y) / 4.0) << moveOne << " " << r << " " << c;
      }
  }
}

// Every centre of a grid wide and tall enough for the centres' fast paths
// and their bands holds, bit for bit, the mean of its corners rounded to
// 4-byte reals, snapped and kept off the multiples as one value at a time:
// near multiples, beyond the 4-byte range, without a number, and for steps
// that are no positive finite number.
TEST(EngineModel, EveryCentreHoldsTheMeanOfItsCornersAsOneAtATime) {
  // The result must be the same bit for bit with either setting, so it may not depend on how the
  // rows are divided.
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    for (const double step : {0.7, 0.0, -2.0, static_cast<double>(INFINITY)})
      for (const bool snap : {false, true}) {
        PointGrid nodes(41, 19);
        // The same seed for every combination gives the same grid each time; only snapping, step
        // and thread setting differ.
        uint32_t seed = 777;
        for (int r = 0; r < nodes.Rows(); ++r)
          for (int c = 0; c < nodes.Cols(); ++c) {
            seed = seed * 1664525u + 1013904223u;
            double z = static_cast<double>(seed >> 8) / (1 << 24) * 20.0 - 10.0;
            // 23 shares no factor with the 19 columns, so over the 41 rows each special value
            // visits every column and no position within a fast path goes untested.
            switch ((r * nodes.Cols() + c) % 23) {
              case 2:
                z = std::round(z / 0.7) * 0.7 + 0.001;
                break;
              case 5:
                z = std::round(z / 0.7) * 0.7 - 0.003;
                break;
              case 9:
                // Beyond the largest 4-byte real, about 3.4e38, so the rounding of the corners
                // matters here.
                z = 1e39;
                break;
              case 14:
                z = std::nan("");
                break;
              case 18:
                z = -INFINITY;
                break;
              default:
                break;
            }
            nodes(r, c).z = z;
          }
        const CellCentres centres(nodes, snap, step);
        for (int r = 0; r < centres.Rows(); ++r)
          for (int c = 0; c < centres.Cols(); ++c) {
            // The first corner is widened to double, so all the additions are done in double, from
            // left to right. Another order could change the last bit.
            double z = (static_cast<double>(static_cast<float>(nodes(r, c).z)) +
                        static_cast<float>(nodes(r, c + 1).z) + static_cast<float>(nodes(r + 1, c).z) +
                        static_cast<float>(nodes(r + 1, c + 1).z)) /
                       4.0;
            if (snap) z = KeepOffLevel(z, step);
            // The first row and column are kept off the levels in any case, so with snapping they
            // go through KeepOffLevel twice.
            if (r == 0 || c == 0) z = KeepOffLevel(z, step);
            // Bits are compared because a value that is no number never equals itself, and because
            // 0 and -0 would count as equal.
            EXPECT_EQ(std::bit_cast<uint64_t>(centres(r, c).z), std::bit_cast<uint64_t>(z))
                << threads << " threads, step " << step << (snap ? " snapped" : "") << ", centre " << r << " "
                << c;
          }
      }
  }
  // The variable belongs to the whole process, so it is removed lest it reach later tests.
  unsetenv("ZARVO_THREADS");
}
