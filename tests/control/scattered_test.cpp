// The scattered road through automation, as a host drives it: selectors,
// samples one by one and from point files, the gridding run and the
// contours read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "control/text_lines.h"
#include "control_host.h"
#include "message_recorder.h"
#include "platform/com/bstr.h"
#include "writer_test_support.h"

namespace {

using Extents = std::array<float, 4>;  // x min, x max, y min, y max

// Drives the control by method name, as an automation host does: a selector makes the engine,
// samples are added, CalculateRandom grids them, and nodes, lines and extents are read back
// through reference arguments. Refusals show up as recorded message boxes rather than failed
// calls, so the tests clear the recorder before a step whose messages they count. Each test has
// its own control, recorder and scratch folder.
class Scattered : public testing::Test {
 protected:
  // Refused calls also answer S_OK; the reason is in the message box. A failed assertion leaves
  // only this helper, and the test goes on.
  void Call(const char* name, std::vector<Variant> args = {}) {
    ASSERT_EQ(host_.Call(name, std::move(args)), S_OK) << name;
  }
  // Detail 1 is the default because it leaves the node grid as gridded; detail 2 would refine it
  // and change the row and column counts the tests compare.
  void Iidw(int lines, float step = 0.7f, int smooth = 1) {
    Call("InitialRandomIIDW", {Variant::I4(lines), Variant::I4(8), Variant::R4(step), Variant::I4(smooth)});
  }
  void Add(double x, double y, double value) {
    Call("AddPointRandom", {Variant::R8(x), Variant::R8(y), Variant::R8(value)});
  }
  // 11 × 11 samples two units apart on 0..20 of the plane z = x + 2y. On
  // 20 grid lines each stands on a node of its own.
  void Lattice() {
    // For example r = 1, c = 2 adds (4, 2) with value 8, which is 4 + 2 * 2. The values run from 0
    // to 60.
    for (int r = 0; r <= 10; ++r)
      for (int c = 0; c <= 10; ++c) Add(2 * c, 2 * r, 2 * c + 4 * r);
  }
  Extents SampleExtents() {
    // The -7 marks what the call did not write. It stays when there is no scattered engine, while
    // an engine without samples writes extents whose minimum is above the maximum.
    Extents e{-7, -7, -7, -7};
    Call("GetMinMaxXYFromRandomPoints", {Ref(e[0]), Ref(e[1]), Ref(e[2]), Ref(e[3])});
    return e;
  }
  std::pair<int, int> RowCol() {
    // The -7 again tells "not written" from the -1 that an engine without a grid answers.
    int32_t rows = -7, cols = -7;
    Call("GetRowCol", {Ref(rows), Ref(cols)});
    return {rows, cols};
  }
  std::array<float, 3> Node(int row, int col) {
    std::array<float, 3> n{-7, -7, -7};
    Call("GetMatrixPoint", {Variant::I4(row), Variant::I4(col), Ref(n[0]), Ref(n[1]), Ref(n[2])});
    return n;
  }
  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::string path = folder_.File(name);
    // Binary mode keeps CR LF and lone line ends as given. The temporary stream closes at the end
    // of the statement, so the file is complete when its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  int32_t LoadPoints(const std::string& path) {
    BSTR text = SysAllocString(path.c_str());
    Variant result;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. The answer is the number of samples taken, or -1 when the file cannot be read to
    // its end.
    EXPECT_EQ(host_.Call("AddRandomPointsFromFile", {Ref(text)}, &result), S_OK);
    SysFreeString(text);
    return result.lVal;
  }
  // Columns count from 0 and count the numbers of a line, not its words; startRow is how many
  // lines are passed over first.
  int32_t LoadColumns(int x, int y, int z, int startRow, const std::string& path) {
    BSTR text = SysAllocString(path.c_str());
    Variant result;
    EXPECT_EQ(host_.Call("AddRandomPntFromFileWithColN",
                         {Variant::I4(x), Variant::I4(y), Variant::I4(z), Variant::I4(startRow), Ref(text)},
                         &result),
              S_OK);
    SysFreeString(text);
    return result.lVal;
  }

  // Declared before the host, so it is built first and destroyed last and exists for the host's
  // whole life.
  MessageRecorder boxes_;
  ControlHost host_;
  ScratchFolder folder_;
};

}  // namespace

TEST_F(Scattered, GridsByIIDWAndCressmanAndReadsTheContoursBack) {
  const std::vector<std::pair<const char*, std::vector<Variant>>> selectors{
      {"InitialRandomIIDW", {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::I4(1)}},
      {"InitialRandomCressman",
       {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::R4(0.001f), Variant::I4(1)}},
      // A bare InitialRandom grids by IIDW and contours with detail 2.
      {"InitialRandom", {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::R4(-1)}},
  };
  for (const auto& [selector, args] : selectors) {
    SCOPED_TRACE(selector);
    // Selecting drops the samples of the round before, so the lattice is added anew each time.
    Call(selector, args);
    Lattice();
    Call("CalculateRandom");
    EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front();
    // Guards the loop below, which would pass without checking anything if no line came back. With
    // values from 0 to 60 and a step of 0.7 there is room for far more than ten.
    ASSERT_GT(host_.LineCount(), 10);
    for (int i = 0; i < host_.LineCount(); ++i) {
      float level = 0;
      Call("GetLineValue", {Variant::I4(i), Ref(level)});
      EXPECT_NEAR(level / 0.7f, std::round(level / 0.7f), 1e-3) << "levels are multiples of the step";
      double x = -1, y = -1, value = -1;
      Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(0), Ref(x), Ref(y), Ref(value)});
      EXPECT_GE(x, -1e-9);
      EXPECT_LE(x, 20 + 1e-9);
      // The tolerance is below the step of 0.7, so a point lying on the neighbouring level's line
      // would fail.
      EXPECT_NEAR(x + 2 * y, level, 0.5) << "a line of the plane follows its level";
    }
    // "InitialRandom" has 13 characters, so index 13 is the terminating zero for the bare selector
    // alone; the longer names have a letter there.
    if (selector[13] == 0) continue;  // detail 2 refines the grid
    EXPECT_EQ(RowCol(), std::make_pair(11, 11));
    // Every node stands on a sample and keeps its value.
    for (int r = 0; r <= 10; ++r)
      for (int c = 0; c <= 10; ++c) {
        const auto [x, y, z] = Node(r, c);
        EXPECT_FLOAT_EQ(x, 2 * c);
        EXPECT_FLOAT_EQ(y, 2 * r);
        // One hundredth of the contour step, far less than the distance between two levels.
        EXPECT_NEAR(z, 2 * c + 4 * r, 0.01 * 0.7);
      }
  }
}

// Runs the remaining selectors over the same plane. The tolerance belongs to the method: 0.5 stays
// within one step of 0.7, while the two methods given 1.5 may stray by about two steps.
TEST_F(Scattered, EveryMethodGridsThroughItsSelectorToContours) {
  const struct {
    const char* selector;
    std::vector<Variant> args;
    double tolerance;  // of a line's points against the plane's level
  } cases[] = {
      {"InitialRandomCFWAI", {Variant::I4(20), Variant::R4(0.7f), Variant::I4(1)}, 1.5},
      {"InitialRandomKrigingOK",
       {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::I4(1), Variant::I4(0)},
       0.5},
      {"InitialRandomIDW2",
       {Variant::I4(20), Variant::R4(5), Variant::R4(2), Variant::R4(0.7f), Variant::I4(1), Variant::I4(1),
        Variant::R4(0)},
       0.5},
      {"InitialRandomCFPAI",
       {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::I4(1), Variant::R4(1)},
       0.5},
      {"InitialRandomNN", {Variant::R4(0.7f), Variant::I4(1), Variant::I4(0)}, 1.5},
      {"InitialRandomTPSpline", {Variant::I4(20), Variant::R4(0.7f), Variant::I4(1)}, 0.5},
      {"InitialRandomLocalTPSpline",
       {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::R4(0.5f), Variant::I4(1)},
       0.5},
      {"InitialRandomMShepard", {Variant::I4(20), Variant::I4(8), Variant::R4(0.7f), Variant::I4(1)}, 0.5},
      {"InitialRandomDQR", {Variant::I4(20), Variant::R4(0.7f)}, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    boxes_.Clear();
    Call(c.selector, c.args);
    Lattice();
    Call("CalculateRandom");
    // A box is accepted only if it holds this marker text; any other message means that the method
    // was refused or failed.
    for (const std::string& text : boxes_.Texts())
      EXPECT_NE(text.find(" jjjj "), std::string::npos) << "only modified Shepard's box: " << text;
    ASSERT_GT(host_.LineCount(), 10);
    for (int i = 0; i < host_.LineCount(); ++i) {
      float level = 0;
      Call("GetLineValue", {Variant::I4(i), Ref(level)});
      double x = -1, y = -1, value = -1;
      Call("GetCtrlPoint", {Variant::I4(i), Variant::I4(0), Ref(x), Ref(y), Ref(value)});
      EXPECT_NEAR(x + 2 * y, level, c.tolerance) << "a line of the plane follows its level";
    }
    EXPECT_EQ(SampleExtents(), (Extents{0, 20, 0, 20})) << "the coordinates come back";
  }
}

TEST_F(Scattered, ASelectorDiscardsTheSamplesBeforeIt) {
  Iidw(20);
  Lattice();
  Iidw(10);
  const Extents empty = SampleExtents();
  // With nothing in between to widen them, the minimum stays above the maximum; had old samples
  // survived, this would read 0 and 20.
  EXPECT_GT(empty[0], empty[1]) << "no sample: the extents are empty";
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(host_.LineCount(), 0);
}

TEST_F(Scattered, GridLineCountsBelowTwoMeanTheDefault) {
  const auto rowsFor = [&](int lines) {
    Iidw(lines);
    Lattice();
    Call("CalculateRandom");
    return RowCol();
  };
  const std::pair<int, int> byDefault = rowsFor(100);
  // 100 lines over 20 units are 0.2 apart, so samples 2 units apart have 9 empty rows between
  // them. Every second of those gives 4, and 11 occupied rows plus 10 runs of 4 make 51.
  EXPECT_EQ(byDefault.first, 51) << "occupied bin rows and every second of the empty runs between them";
  EXPECT_EQ(rowsFor(0), byDefault);
  EXPECT_EQ(rowsFor(1), byDefault);
  EXPECT_EQ(rowsFor(-3), byDefault);
  // At 20 lines the spacing is 1, or 2 between samples in rows: a single empty row lies in each
  // gap, too few for a second one, so only the 11 occupied rows remain.
  EXPECT_EQ(rowsFor(20), std::make_pair(11, 11));
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Scattered, RefusesEnginesItCannotMakeAndIsLeftWithoutAny) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first two are refused for their line count, the others for a contour step that is zero,
  // negative, NaN or infinite.
  const std::vector<std::vector<Variant>> refused{
      {Variant::I4(100000), Variant::I4(8), Variant::R4(1), Variant::R4(-1)},
      {Variant::I4(2147483647), Variant::I4(8), Variant::R4(1), Variant::R4(-1)},
      {Variant::I4(10), Variant::I4(8), Variant::R4(0), Variant::R4(-1)},
      {Variant::I4(10), Variant::I4(8), Variant::R4(-2), Variant::R4(-1)},
      {Variant::I4(10), Variant::I4(8), Variant::R4(nan), Variant::R4(-1)},
      {Variant::I4(10), Variant::I4(8), Variant::R4(INFINITY), Variant::R4(-1)},
  };
  // The text says that no random initialisation has been done.
  const std::vector<std::string> noEngine{"未进行随机初始化!"};
  for (const std::vector<Variant>& args : refused) {
    Iidw(20);
    Lattice();
    boxes_.Clear();
    Call("InitialRandom", args);
    // Only the number of boxes is checked, as the wording depends on which argument was refused.
    EXPECT_EQ(boxes_.Texts().size(), 1u);
    // The old engine went with its samples, so later ones do not mix with them.
    boxes_.Clear();
    Add(1, 1, 1);
    EXPECT_EQ(boxes_.Texts(), noEngine);
    boxes_.Clear();
    Call("CalculateRandom");
    EXPECT_EQ(boxes_.Texts(), noEngine);
  }
  // A refusal leaves nothing behind that hinders the next valid selector: the grid is the usual 11
  // x 11.
  Iidw(20);
  Lattice();
  boxes_.Clear();
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(RowCol(), std::make_pair(11, 11));
}

TEST_F(Scattered, MethodsThatWalkTheRingsTakeNoMoreLinesThanTheRingTableReaches) {
  // The built table reaches 724 cells, the diagonal of 512 × 512 lines.
  const std::string refused =
      "InitialRandom: Cressman cannot grid 513 lines: the neighbour-ring table reaches 724 "
      "cells, the diagonal of at most 512 lines.";
  // The lambda clears the recorder first, so what it returns belongs to this one selector call.
  const auto cressman = [&](int lines) {
    boxes_.Clear();
    Call("InitialRandomCressman",
         {Variant::I4(lines), Variant::I4(8), Variant::R4(0.7f), Variant::R4(0.01f), Variant::I4(1)});
    return boxes_.Texts();
  };
  EXPECT_EQ(cressman(513), std::vector<std::string>{refused});
  EXPECT_EQ(cressman(4096).size(), 1u);
  // The boundary itself is accepted: 512 times the square root of 2 is just over 724, while 513
  // lines would need about 725.5 cells.
  EXPECT_TRUE(cressman(512).empty());
  boxes_.Clear();
  Call("InitialRandomMShepard", {Variant::I4(600), Variant::I4(8), Variant::R4(1), Variant::I4(1)});
  EXPECT_EQ(boxes_.Texts().size(), 1u) << "every method of the rings is held to them";
  boxes_.Clear();
  // The same 4096 lines that Cressman refuses are accepted here, so the limit belongs to the ring
  // table and not to the line count as such.
  Iidw(4096);
  EXPECT_TRUE(boxes_.Texts().empty()) << "IIDW searches the bins, not the rings";
}

TEST_F(Scattered, RefusesSamplesThatAreNotFiniteNumbers) {
  Iidw(20);
  Lattice();
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // 1e39 is finite as a double but above the largest float, about 3.4e38, and would become
  // infinite once narrowed.
  for (const double bad : {nan, inf, -inf, 1e39}) {
    // Puts the bad number in x, y and value in turn, with 1 in the other two places, so each
    // argument is shown to be checked.
    for (int which = 0; which < 3; ++which) {
      boxes_.Clear();
      Add(which == 0 ? bad : 1, which == 1 ? bad : 1, which == 2 ? bad : 1);
      EXPECT_EQ(boxes_.Texts().size(), 1u) << bad << " at " << which;
    }
  }
  // A refused sample must leave no trace, neither in the extents here nor in the node values
  // below.
  EXPECT_EQ(SampleExtents(), (Extents{0, 20, 0, 20}));
  boxes_.Clear();
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  for (int r = 0; r <= 10; ++r)
    for (int c = 0; c <= 10; ++c) EXPECT_NEAR(Node(r, c)[2], 2 * c + 4 * r, 0.01);
}

TEST_F(Scattered, WithoutAScatteredEngineNothingIsAdded) {
  const std::string file = WriteFile("three.txt", "1 2 3\n4 5 6\n7 8 9\n");
  // A regular grid also has an engine, but not one that takes scattered samples, so both rounds
  // must answer alike.
  for (const bool regularGrid : {false, true}) {
    SCOPED_TRACE(regularGrid ? "regular grid" : "no engine");
    if (regularGrid)
      Call("Initial", {Variant::I4(3), Variant::I4(3), Variant::R8(1), Variant::I2(0), Variant::I2(0)});
    boxes_.Clear();
    Add(1, 2, 3);
    Call("CalculateRandom");
    // The answer is 0 and not -1, because the file is there; no sample could be taken from it.
    EXPECT_EQ(LoadPoints(file), 0);
    // One box each from AddPointRandom, CalculateRandom and the file call.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>(3, "未进行随机初始化!"));
    EXPECT_EQ(SampleExtents(), (Extents{-7, -7, -7, -7})) << "nothing is written";
  }
}

TEST_F(Scattered, NothingToGridIsNoError) {
  Iidw(10);
  Call("CalculateRandom");
  Add(5, 5, 1);
  // A second sample at the same place leaves a single position, which spans no area to grid.
  Add(5, 5, 2);
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(host_.LineCount(), 0);
  EXPECT_EQ(RowCol(), std::make_pair(-1, -1)) << "no grid was made";
}

TEST_F(Scattered, ASecondRunGridsTheSamplesAddedSince) {
  Iidw(20);
  Lattice();
  Call("CalculateRandom");
  const int firstLines = host_.LineCount();
  // No selector is called, so the lattice stays. The new values run from 80 to 160, above the
  // lattice's highest 60, and bring contour levels the first run did not have.
  for (int i = 0; i <= 20; ++i) Add(40, 2 * i, 80 + 4 * i);  // a column far to the right
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(SampleExtents(), (Extents{0, 40, 0, 40}));
  EXPECT_NE(RowCol(), std::make_pair(11, 11));
  EXPECT_GT(host_.LineCount(), firstLines);
}

TEST_F(Scattered, CoordinatesComeBackInWorldUnits) {
  // Ranges of 150 and 300 are scaled onto 200 units each while gridding.
  Iidw(20);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) Add(1000 + 15 * j, 2000 + 30 * i, i + j);
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  // Both axes run from 0 to 200 while gridding: 150 / 0.75 and 300 / 1.5. Extents left in those
  // units would show here at once.
  EXPECT_EQ(SampleExtents(), (Extents{1000, 1150, 2000, 2300}));
  const auto [rows, cols] = RowCol();
  // Row 0 and column 0 hold the smallest y and x, so these two nodes are opposite corners of the
  // world extents.
  const auto first = Node(0, 0), last = Node(rows - 1, cols - 1);
  EXPECT_FLOAT_EQ(first[0], 1000);
  EXPECT_FLOAT_EQ(first[1], 2000);
  EXPECT_FLOAT_EQ(last[0], 1150);
  EXPECT_FLOAT_EQ(last[1], 2300);
}

TEST_F(Scattered, SamplesOnOneLineGridWithoutNaN) {
  // x has no range while y spans more than 200 units.
  Iidw(50);
  // y spans 1000 units and is scaled by 5. x spans none; a scale of 0 for it would turn its
  // coordinates into 0 / 0.
  for (int i = 0; i <= 100; ++i) Add(5, 10 * i, i % 7);
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  const auto [rows, cols] = RowCol();
  // All samples fall into one bin column, so the grid is a single column that still has to be
  // filled with finite values.
  ASSERT_EQ(cols, 1);
  ASSERT_GT(rows, 1);
  for (int r = 0; r < rows; ++r) {
    const auto node = Node(r, 0);
    EXPECT_EQ(node[0], 5);
    EXPECT_TRUE(std::isfinite(node[1]) && std::isfinite(node[2]));
  }
}

TEST_F(Scattered, PointFilesTakeTheFirstThreeNumbersOfEachLine) {
  Iidw(10, 7);
  // Commas and semicolons separate as well as blanks. The second line has no number and the third
  // only two, so both are passed over silently; the last gives 7, 8, 9 and its 10 is ignored.
  EXPECT_EQ(LoadPoints(WriteFile("mixed.txt", "1,2,3\nno numbers here\n4 5\n7;8;9;10\n")), 2);
  EXPECT_EQ(SampleExtents(), (Extents{1, 7, 2, 8}));

  // CR LF ends, a line of any length, and a last line without its end.
  Iidw(10, 7);
  // The numbers start after 300 blanks and are followed by 100000 letters, so a reader with a
  // short fixed buffer would lose them or split the line in two.
  const std::string longLine = std::string(300, ' ') + "4 5 6 " + std::string(100000, 'x');
  EXPECT_EQ(LoadPoints(WriteFile("crlf.txt", "1 2 3\r\n" + longLine + "\r\n" + "10 11 12")), 3);
  EXPECT_EQ(SampleExtents(), (Extents{1, 10, 2, 11}));
  Call("CalculateRandom");
  EXPECT_FLOAT_EQ(Node(0, 0)[2], 3) << "the CR is no part of the number";

  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(LoadPoints(folder_.File("missing.txt")), -1);
  EXPECT_TRUE(boxes_.Texts().empty()) << "a file that cannot be opened answers -1 without a message";
}

TEST_F(Scattered, PointFilesRefuseNumbersThatAreNotFinite) {
  Iidw(10, 7);
  // 1e999 and -1e400 overflow even a double, and 1e39 overflows a float. The lines around them are
  // still taken, and one box reports all three skipped lines together.
  EXPECT_EQ(LoadPoints(WriteFile("huge.txt", "1 2 3\n1e999 2 3\n4 5 -1e400\n6 7 1e39\n8 9 10\n")), 2);
  EXPECT_EQ(SampleExtents(), (Extents{1, 8, 2, 9}));
  EXPECT_EQ(boxes_.Texts(),
            std::vector<std::string>{"AddRandomPointsFromFile: 3 lines were skipped: their numbers "
                                     "are not finite 4-byte real numbers."});
}

TEST_F(Scattered, PointFilesReadNumbersInTheCLocale) {
  // Under such a locale the C library's number parsing expects a comma, and "1.5" would be read as
  // 1 with the rest left over.
  CommaDecimalLocale commaLocale;
  if (!commaLocale.Active()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  Iidw(10, 7);
  EXPECT_EQ(LoadPoints(WriteFile("points.txt", "1.5 2.5 3.5\n4.25 5.75 6e1\n")), 2);
  EXPECT_EQ(LoadColumns(0, 1, 2, 0, WriteFile("columns.txt", "0.125 0.5 1\n")), 1);
  // The extents cover both files: 0.125 and 0.5 come from the column file, 4.25 and 5.75 from the
  // point file. All four are exact in binary, so they can be compared for equality.
  EXPECT_EQ(SampleExtents(), (Extents{0.125f, 4.25f, 0.5f, 5.75f}));
}

TEST_F(Scattered, ColumnFilesTakeTheChosenColumnsAfterTheHeader) {
  Iidw(10, 7);
  // Columns x 2, y 0, z 1; the first line is a header and not read.
  const std::string file = WriteFile("table.txt", "1 1 1\na 10 20 30\nb 50 60 70\nc 70\n");
  // In "a 10 20 30" column 0 is 10, as the letter is no number: x = 30, y = 10, z = 20. The last
  // line has a single number and is passed over.
  EXPECT_EQ(LoadColumns(2, 0, 1, 1, file), 2);
  EXPECT_EQ(SampleExtents(), (Extents{30, 70, 10, 50}));
  Call("CalculateRandom");
  const auto [rows, cols] = RowCol();
  EXPECT_EQ(Node(0, 0), (std::array<float, 3>{30, 10, 20}));
  EXPECT_EQ(Node(rows - 1, cols - 1), (std::array<float, 3>{70, 50, 60}));

  Iidw(10, 7);
  // Starting at row 0 also reads the header, so three lines have both columns 0 and 1; "c 70" has
  // only column 0.
  EXPECT_EQ(LoadColumns(0, 0, 1, 0, file), 3) << "one column may serve two coordinates";
  EXPECT_EQ(LoadColumns(-1, 0, 1, 0, file), 0) << "a negative column never matches";
  EXPECT_EQ(LoadColumns(0, 1, 9, 0, file), 0) << "no line has ten numbers";
  EXPECT_EQ(LoadColumns(0, 1, 2, 0, folder_.File("missing.txt")), -1);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(Scattered, PointFilesThatCannotBeReadToTheirEndAnswerMinusOne) {
  // A folder, a device and a pipe are no point files; a read error or a line
  // that never ends stops the reading, and the samples before it stay.
  constexpr float kMax = std::numeric_limits<float>::max();
  // The extents of an engine without samples: the minimum starts at the largest float and the
  // maximum at the smallest, so the first sample replaces both.
  const Extents none{kMax, -kMax, kMax, -kMax};
  const std::string pipe = folder_.File("pipe");
  // Nobody opens the pipe for writing. An ordinary blocking open for reading would wait forever,
  // so this also checks that the call returns.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {folder_.Path(), std::string("/dev/zero"), pipe}) {
    Iidw(10, 7);
    EXPECT_EQ(LoadPoints(path), -1) << path;
    EXPECT_EQ(LoadColumns(0, 1, 2, 0, path), -1) << path;
    EXPECT_EQ(SampleExtents(), none) << path;
  }
  EXPECT_TRUE(boxes_.Texts().empty()) << "what cannot be opened answers -1 without a message";

  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {WriteFile("endless.txt", "1 2 3\n4 5 6\n" + std::string(TextLineReader::kMaxLineBytes + 1, '7')),
       "AddRandomPointsFromFile: line 3 is longer than 1 MiB; the 2 samples read before it are kept."},
      {"/proc/self/mem",
       "AddRandomPointsFromFile: reading stopped after line 0: Input/output error; the 0 samples "
       "read before it are kept."},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    Iidw(10, 7);
    EXPECT_EQ(LoadPoints(c.path), -1) << c.path;
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(SampleExtents(), none);
  // The selector of the second case dropped the samples of the first, so that file is loaded again
  // to look at what it leaves.
  Iidw(10, 7);
  LoadPoints(cases[0].path);
  EXPECT_EQ(SampleExtents(), (Extents{1, 4, 2, 5})) << "the samples before the endless line";
  const std::string exact =
      WriteFile("exact.txt", std::string(TextLineReader::kMaxLineBytes - 6, ' ') + "8 9 10");
  EXPECT_EQ(LoadPoints(exact), 1) << "a line of 1 MiB is still whole";
}

TEST_F(Scattered, ExtendScaleOnlyWidensTheSampleExtents) {
  Iidw(20);
  Lattice();
  // The arguments are x min, x max, y min, y max. This box lies inside the samples, so nothing may
  // shrink to it.
  Call("ExtendScaleForRandomPoints", {Variant::R4(5), Variant::R4(6), Variant::R4(5), Variant::R4(6)});
  EXPECT_EQ(SampleExtents(), (Extents{0, 20, 0, 20}));
  Call("ExtendScaleForRandomPoints", {Variant::R4(-10), Variant::R4(30), Variant::R4(0), Variant::R4(25)});
  EXPECT_EQ(SampleExtents(), (Extents{-10, 30, 0, 25}));
  // One NaN refuses the whole call: the valid x max of 100 beside it is not taken either.
  Call("ExtendScaleForRandomPoints", {Variant::R4(NAN), Variant::R4(100), Variant::R4(0), Variant::R4(25)});
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(SampleExtents(), (Extents{-10, 30, 0, 25}));
  boxes_.Clear();
  Call("CalculateRandom");
  EXPECT_TRUE(boxes_.Texts().empty());
  const auto [rows, cols] = RowCol();
  // Bins reach over the widened extents; of their empty runs every second
  // line is a node line.
  EXPECT_EQ(Node(0, 0)[0], -8);
  EXPECT_EQ(Node(rows - 1, cols - 1)[0], 28);
}
