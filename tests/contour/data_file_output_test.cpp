// Output of the grid to a grid file through the grid-file component.
#include <gtest/gtest.h>

#include <cmath>

#include "contour/data_file_output.h"
#include "platform/com/dispatch_exception.h"
#include "tests/contour/engine_fixture.h"
#include "tests/contour/memory_grid_file.h"
#include "tests/support/message_recorder.h"

namespace {

// Checks how an engine in file mode turns its settings into a lattice, samples its grid at the
// lattice positions and hands the values to the grid-file component. Settings fills the options,
// EngineWritingTo joins an engine to a component held by the test, and RunCalculate3 runs the
// stages in their required order. The tests then compare what the component received with the
// engine's own nodes, which file output must leave as they were. The helpers LatticeOf and IndexOf
// are also tried directly, and MessageRecorder holds the message boxes so that refusals can be
// told from quiet success.
const Values kGrid = {{1.5, 2.5, 4.5}, {3.25, 7.75, 2.5}, {6.5, 0.5, 9.25}};

DataFileOutput Settings(const std::string& path, float x0, float x1, float dx, float y0, float y1, float dy,
                        int dataAndContour = 0) {
  DataFileOutput s;
  // Flag 0 selects file output; a new engine starts with 1, so a test that wants a file must
  // replace its settings.
  s.flag = 0;
  s.Path = path;
  s.XStart = x0, s.XEnd = x1, s.XInterval = dx;
  s.YStart = y0, s.YEnd = y1, s.YInterval = dy;
  s.DataAndContour = dataAndContour;
  return s;
}

// An engine over kGrid writing into file.
std::unique_ptr<CGridContour> EngineWritingTo(const ComPtr<MemoryGridFile>& file) {
  return EngineWith(kGrid, 1.0, {}, FactoryOf(file));
}

// The stages of Calculate3 with the engine's data-file settings.
void RunCalculate3(CGridContour& engine, int detail) {
  // The arrays must exist before RefineGrid, which takes its data from them and not from the
  // nodes.
  engine.BuildCoordinateArrays();
  engine.RefineGrid(detail, false);
  // With flag 0 and DataAndContour 0 the run ends after the file is written, and no lines are
  // made.
  if (engine.dataFile.flag == 1 || engine.dataFile.DataAndContour) {
    engine.ComputeCellCentres(false);
    engine.PrepareTriLines();
    engine.SmoothLines(2, 0.03f);
  }
}

}  // namespace

TEST(DataFileOutput, TheLatticeFollowsStartEndAndInterval) {
  struct Case {
    float start, end, interval;
    int cols;
  };
  // The count is the number of intervals rounded to the nearest whole, plus one. 9.9 / 2.5 = 3.96
  // gives 4 + 1 = 5, and 11.3 / 2.5 = 4.52 gives 5 + 1 = 6, so the last position, 12.5, may lie
  // beyond the end.
  const Case cases[] = {{0, 10, 2.5f, 5}, {0, 9.9f, 2.5f, 5}, {0, 11.3f, 2.5f, 6}, {3, 3, 1, 1}};
  MessageRecorder boxes;
  for (const Case& c : cases) {
    const std::optional<Lattice> lattice = LatticeOf(Settings("", c.start, c.end, c.interval, 0, 0, 1));
    ASSERT_TRUE(lattice) << c.end;
    EXPECT_EQ(lattice->cols, c.cols) << c.end;
    EXPECT_EQ(lattice->rows, 1);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(DataFileOutput, AWrongLatticeIsRefusedWithItsCounts) {
  struct Case {
    DataFileOutput settings;
    const char* counts;
  };
  // The counts are shown as rows, then columns. An interval of -2.5 gives 10 / -2.5 + 1 = -3
  // columns, and a quotient that is no number or too large for an int is shown as 0. Positive
  // counts are not enough: an infinite interval is refused at 1,11, and 100000 by 100000 because
  // the product is too large.
  const Case cases[] = {
      {Settings("", 0, 10, -2.5f, 0, 0, 1), "1,-3 "},
      {Settings("", 0, 10, 0, 0, 0, 1), "1,0 "},
      {Settings("", 0, 10, NAN, 0, 0, 1), "1,0 "},
      {Settings("", 0, 10, 1, 0, 5, INFINITY), "1,11 "},
      {Settings("", NAN, 10, 1, 0, 0, 1), "1,0 "},
      {Settings("", 0, 1e9f, 1e-3f, 0, 0, 1), "1,0 "},
      {Settings("", 0, 99999, 1, 0, 99999, 1), "100000,100000 "},
  };
  for (const Case& c : cases) {
    // A recorder for each case, so that the comparison below sees the box of this case alone.
    MessageRecorder boxes;
    EXPECT_FALSE(LatticeOf(c.settings));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{
                  std::string("Wrong Row or Col Number.Check parameters in SetOutputDirection,please.\n") +
                  c.counts});
  }
}

TEST(DataFileOutput, IndexOfMapsWorldPositionsIntoIndexSpace) {
  const std::vector<double> axis = {0, 1, 2};
  // A count of 1 adds no positions between the nodes, so the samples are the axis itself and index
  // space equals world space here.
  const std::vector<AxisSample> samples = AxisSamples(1, axis, MaxGap(axis));
  EXPECT_EQ(IndexOf(samples, 0.5f), 0.5f);
  // Positions outside the axis are clamped to its first or last index rather than extrapolated.
  EXPECT_EQ(IndexOf(samples, -3.0f), 0.0f);
  EXPECT_EQ(IndexOf(samples, 7.0f), 2.0f);
  EXPECT_EQ(IndexOf(samples, 2.0f), 2.0f);
  EXPECT_EQ(IndexOf(samples, 1.25f), 1.25f);
  // A single sample leaves no interval to interpolate in, so every position maps to its index 0.
  const std::vector<AxisSample> one = {{0, 4.0f, 0.0f}};
  EXPECT_EQ(IndexOf(one, 9.0f), 0.0f);
}

TEST(DataFileOutput, TheGridIsWrittenAndTheHostsGridStays) {
  MessageRecorder boxes;
  const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
  auto engine = EngineWritingTo(file);
  // Start 0, end 2 and interval 1 put the 3 by 3 lattice exactly on the nodes, so the file must
  // repeat them without interpolation.
  engine->dataFile = Settings("engine_grid.tmp", 0, 2, 1, 0, 2, 1);
  RunCalculate3(*engine, 3);

  EXPECT_EQ(file->path, "engine_grid.tmp");
  ASSERT_EQ(file->rows, 3);
  ASSERT_EQ(file->cols, 3);
  EXPECT_EQ(file->x0, 0.0f);
  EXPECT_EQ(file->y0, 0.0f);
  EXPECT_EQ(file->dx, 1.0f);
  EXPECT_EQ(file->dy, 1.0f);
  ASSERT_EQ(file->values.size(), 9u);
  // The component receives the values row after row, starting at y0, as 4-byte reals; hence the
  // index i * 3 + j and the cast of the node value.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(file->values[static_cast<size_t>(i * 3 + j)], static_cast<float>(engine->nodes(i, j).z))
          << i << "," << j;
  // The engine is still alive here, so this call cannot come from its destructor, which finishes
  // the component too.
  EXPECT_EQ(file->finished, 1) << "the file is completed at once";
  // Detail 3 did not refine: file mode refines by 1, and only into the file.
  EXPECT_EQ(engine->rows, 3);
  EXPECT_EQ(engine->nodes(1, 1).z, 7.75);
  EXPECT_TRUE(engine->lines.empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(DataFileOutput, LatticePositionsBetweenAndBeyondTheNodes) {
  const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
  auto engine = EngineWritingTo(file);
  // Rows: (1.25 + 3) / 1.25 = 3.4, rounded to 3, plus 1 gives 4. The last row is therefore at -3 +
  // 3 * 1.25 = 0.75, short of the end at 1.25.
  engine->dataFile = Settings("engine_lattice.tmp", 0.5f, 1.5f, 1, -3, 1.25f, 1.25f);
  RunCalculate3(*engine, 1);
  ASSERT_EQ(file->rows, 4);
  ASSERT_EQ(file->cols, 2);
  EXPECT_EQ(file->x0, 0.5f);
  EXPECT_EQ(file->y0, -3.0f);
  EXPECT_EQ(file->dy, 1.25f);
  ASSERT_EQ(file->values.size(), 8u);
  // Index space and world coordinates agree on this grid; the rows at
  // y = -3, -1.75 and -0.5, below the grid, take its first row.
  const float ys[] = {0, 0, 0, 0.75f};
  // ValueAt takes x before y, and the columns lie at x = 0.5 and 1.5. It can serve as the
  // reference after the run because the engine's coordinate arrays still describe the host's grid.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j)
      EXPECT_EQ(file->values[static_cast<size_t>(i * 2 + j)],
                static_cast<float>(engine->ValueAt(0.5 + j, ys[i])))
          << i << "," << j;
}

TEST(DataFileOutput, DataAndContourWritesAndContours) {
  const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
  auto engine = EngineWritingTo(file);
  // The last argument sets DataAndContour, which lets the line stages run although flag is 0.
  engine->dataFile = Settings("engine_contour.tmp", 0, 2, 1, 0, 2, 1, 1);
  RunCalculate3(*engine, 3);
  EXPECT_EQ(file->rows, 3);
  EXPECT_FALSE(engine->lines.empty());
  EXPECT_EQ(engine->rows, 3) << "file mode refines by 1";
}

TEST(DataFileOutput, FailuresAndOtherFlags) {
  {
    MessageRecorder boxes;
    const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
    auto engine = EngineWritingTo(file);
    // An interval of -1 gives 2 / -1 + 1 = -1 columns. The lattice is checked before the component
    // is asked to create anything, so created stays 0.
    engine->dataFile = Settings("unused.tmp", 0, 2, -1, 0, 2, 1);
    RunCalculate3(*engine, 3);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "the wrong lattice";
    EXPECT_EQ(file->created, 0);
    EXPECT_EQ(engine->rows, 3);
  }
  {
    MessageRecorder boxes;
    auto engine = EngineWith(kGrid, 1.0);
    // A flag of 2 is neither contouring nor file output: RefineGrid shows a box, reports success
    // and ignores the detail of 3.
    engine->dataFile.flag = 2;
    engine->BuildCoordinateArrays();
    EXPECT_TRUE(engine->RefineGrid(3, false));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"other output"});
    EXPECT_EQ(engine->rows, 3);
  }
  {
    const ComPtr<MemoryGridFile> file = NewMemoryGridFile();
    // The code set here must come out of RefineGrid unchanged inside the exception.
    file->refusal = STG_E_WRITEFAULT;
    auto engine = EngineWritingTo(file);
    engine->dataFile = Settings("/nonexistent-folder/grid.tmp", 0, 2, 1, 0, 2, 1);
    engine->BuildCoordinateArrays();
    try {
      engine->RefineGrid(1, false);
      // Reached only if RefineGrid returns normally; without this line a swallowed failure would
      // pass the test.
      ADD_FAILURE() << "a failed component call must raise the automation exception";
    } catch (const DispatchException& e) {
      EXPECT_EQ(e.Code(), STG_E_WRITEFAULT);
    }
    EXPECT_TRUE(file->values.empty());
  }
  {
    MessageRecorder boxes;
    // No factory is given, so the engine has no component, and file output must pass over it
    // quietly instead of calling through a null pointer.
    auto engine = EngineWith(kGrid, 1.0);
    engine->dataFile = Settings("no_component.tmp", 0, 2, 1, 0, 2, 1);
    RunCalculate3(*engine, 3);
    EXPECT_EQ(engine->rows, 3) << "without a component nothing is written and the grid stays";
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}
