// Tracing of lines through the crossings: open lines from the borders
// first, closed lines from the inner crossings after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "contour/line_tracer.h"
#include "tests/contour/engine_fixture.h"

namespace {

struct Place {
  int row, col, k;
  bool operator==(const Place&) const = default;
};

std::vector<Place> PlacesOf(const CGridContour& engine, const TracedLine& line) {
  const TriLineMesh& mesh = engine.Segments();
  std::vector<Place> places;
  for (const LevelCrossing* x : line.crossings) {
    const SegmentIndex node = x->segment / 6;
    places.push_back({static_cast<int>(node / static_cast<SegmentIndex>(mesh.Cols())),
                      static_cast<int>(node % static_cast<SegmentIndex>(mesh.Cols())),
                      static_cast<int>(x->segment % 6)});
  }
  return places;
}

const std::vector<TracedLine>& Trace(CGridContour& engine) {
  PrepareCrossings(engine);
  engine.TraceLines();
  return engine.TracedLines();
}

}  // namespace

TEST(Tracing, AnOpenLineCrossesTheCellFromBorderToBorder) {
  auto engine = EngineWith({{0, 0}, {3, 3}}, 1.0, {1});
  const std::vector<TracedLine>& lines = Trace(*engine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].closed, 0);
  EXPECT_EQ(PlacesOf(*engine, lines[0]), (std::vector<Place>{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 1}}));
  for (const LevelCrossing* x : lines[0].crossings) {
    EXPECT_EQ(x->level, 1.0);
    EXPECT_EQ(x->used, 1);
  }
  // Node (0, 0) holds 0.01 after the first-row nudge, node (1, 0) 3.01.
  EXPECT_DOUBLE_EQ(lines[0].crossings[0]->x, 0.0);
  EXPECT_DOUBLE_EQ(lines[0].crossings[0]->y, 0.99 / 3.0);
}

TEST(Tracing, AClosedLineAroundAPeakRepeatsItsFirstTwoCrossings) {
  auto engine = EngineWith({{0, 0, 0}, {0, 9, 0}, {0, 0, 0}}, 1.0, {5});
  const std::vector<TracedLine>& lines = Trace(*engine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].closed, 1);
  EXPECT_EQ(PlacesOf(*engine, lines[0]), (std::vector<Place>{{0, 0, 5},
                                                             {0, 1, 1},
                                                             {0, 1, 4},
                                                             {1, 1, 0},
                                                             {1, 1, 2},
                                                             {1, 1, 1},
                                                             {1, 0, 3},
                                                             {1, 0, 0},
                                                             {0, 0, 5},
                                                             {0, 1, 1}}));
  EXPECT_EQ(lines[0].crossings[8], lines[0].crossings[0]);
}

TEST(Tracing, ALineFromTheFirstRowToTheFirstColumnIsTracedOnce) {
  auto engine = EngineWith({{9, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1.0, {5});
  const std::vector<TracedLine>& lines = Trace(*engine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(PlacesOf(*engine, lines[0]), (std::vector<Place>{{0, 0, 1}, {0, 0, 2}, {0, 0, 0}}));
  // A second trace over the same segments finds every crossing taken.
  engine->TraceLines();
  EXPECT_EQ(engine->TracedLines().size(), 1u);
}

TEST(Tracing, EachLevelIsFollowedOnItsOwn) {
  auto near = EngineWith({{0, 0, 0}, {20, 20, 20}}, 1.0, {10, 10.4f});
  const std::vector<TracedLine>& lines = Trace(*near);
  ASSERT_EQ(lines.size(), 2u);
  for (const TracedLine& line : lines)
    for (const LevelCrossing* x : line.crossings) EXPECT_EQ(x->level, line.crossings[0]->level);
  EXPECT_NE(lines[0].crossings[0]->level, lines[1].crossings[0]->level);

  auto above = EngineWith({{0, 1}, {2, 3}}, 1.0, {50});
  EXPECT_TRUE(Trace(*above).empty());
}

TEST(Tracing, StepLevelsGiveOneLinePerLevelAcrossARamp) {
  // x + 10 y on a 3 × 3 grid, every 5: levels 5, 10, 15 cross it.
  auto engine = EngineWith({{0, 1, 2}, {10, 11, 12}, {20, 21, 22}}, 5.0);
  const std::vector<TracedLine>& lines = Trace(*engine);
  std::vector<double> levels;
  for (const TracedLine& line : lines) {
    EXPECT_EQ(line.closed, 0);
    levels.push_back(line.crossings[0]->level);
  }
  EXPECT_EQ(levels, (std::vector<double>{5, 10, 15, 20}));
}

TEST(Tracing, AnInnerWalkThatFindsNoNeighbourIsNoLine) {
  // The sides that touch the node without a number hold no crossings, which
  // leaves one inner crossing without a neighbour of its level.
  auto engine = EngineWith({{2.5, 1.5, 2.5}, {3.5, 0.5, 1.5}, {0.5, 3.5, 1.5}, {1.5, NAN, 3.5}}, 1.0);
  const std::vector<TracedLine>& lines = Trace(*engine);
  const TriLineMesh& mesh = engine->Segments();
  size_t crossings = 0, inLines = 0;
  for (int r = 0; r < mesh.Rows(); ++r)
    for (int c = 0; c < mesh.Cols(); ++c)
      for (int k = 0; k < 6; ++k) {
        for (const LevelCrossing& x : mesh.Crossings(mesh.Index(r, c, k))) {
          ++crossings;
          EXPECT_EQ(x.used, 1);
        }
      }
  for (const TracedLine& line : lines) {
    inLines += line.crossings.size();
    if (!line.closed) continue;
    inLines -= 2;
    ASSERT_GE(line.crossings.size(), 4u);
    EXPECT_EQ(line.crossings[line.crossings.size() - 2], line.crossings[0]);
    EXPECT_EQ(line.crossings.back(), line.crossings[1]);
  }
  EXPECT_EQ(crossings - inLines, 1u) << "the lone crossing is taken but makes no line";
}

TEST(Tracing, ANodeExactlyOnALevelGivesNoLineOfNoLength) {
  // The ring of 30 around the middle node would pass through that node alone.
  const struct {
    const char* what;
    Values z;
    size_t lines;
  } cases[] = {
      {"a node on a level in a flat grid", {{25, 25, 25}, {25, 30, 25}, {25, 25, 25}}, 0},
      {"a node on a level inside a peak", {{25, 25, 25, 25}, {25, 30, 36, 25}, {25, 25, 25, 25}}, 1},
  };
  for (const auto& c : cases) {
    auto engine = EngineWith(c.z, 10.0);
    const std::vector<TracedLine>& lines = Trace(*engine);
    EXPECT_EQ(lines.size(), c.lines) << c.what;
    for (const TracedLine& line : lines) {
      const LevelCrossing* first = line.crossings.front();
      EXPECT_TRUE(std::any_of(line.crossings.begin(), line.crossings.end(), [first](const LevelCrossing* x) {
        return static_cast<float>(x->x) != static_cast<float>(first->x) ||
               static_cast<float>(x->y) != static_cast<float>(first->y);
      })) << c.what;
    }
  }
}

// Tracing on threads gives the lines of the walk in turn, in its order: on a
// rough surface (nodes on levels among others) whose lines neither branch
// nor meet, where it runs, and on one with nodes without a number, whose
// lone crossings leave the mesh to the walk in turn.
TEST(Tracing, OnThreadsTheLinesAreThoseOfTheWalkInTurn) {
  auto rough = [](bool withHoles) {
    Values z(70, std::vector<double>(90));
    for (size_t r = 0; r < z.size(); ++r)
      for (size_t c = 0; c < z[r].size(); ++c) {
        z[r][c] = (r + c) % 7 == 0
                      ? static_cast<double>((r * 7919 + c * 104729) % 13)
                      : 6.0 + 5.0 * std::sin(0.37 * r + 0.11 * c * c) + 0.3 * std::cos(1.3 * r * c);
        if (withHoles && (r * c) % 37 == 5) z[r][c] = NAN;
      }
    return z;
  };
  for (const bool withHoles : {false, true}) {
    auto traced = [&](LineTracing tracing, bool* onThreads) {
      auto engine = EngineWith(rough(withHoles), 1.0);
      engine->BuildCoordinateArrays();
      engine->ComputeCellCentres(true);
      TriLineMesh mesh;
      EXPECT_TRUE(mesh.Build(engine->nodes, engine->Centres(), engine->step, {}));
      std::vector<TracedLine> lines;
      *onThreads = TraceLines(mesh, engine->step, lines, tracing);
      // Each line as the positions of its crossings in the crossing array.
      std::vector<std::pair<int, std::vector<ptrdiff_t>>> places;
      for (const TracedLine& line : lines) {
        places.push_back({line.closed, {}});
        for (const LevelCrossing* x : line.crossings)
          places.back().second.push_back(x - mesh.AllCrossings().data());
      }
      for (const LevelCrossing& x : mesh.AllCrossings()) EXPECT_EQ(x.used, 1);
      return places;
    };
    bool inTurnOnThreads = true, onThreads = false;
    const auto inTurn = traced(LineTracing::kInTurn, &inTurnOnThreads);
    const auto threaded = traced(LineTracing::kOnThreads, &onThreads);
    EXPECT_FALSE(inTurnOnThreads);
    EXPECT_EQ(onThreads, !withHoles);
    ASSERT_GT(inTurn.size(), 200u) << withHoles;
    size_t closed = 0;
    for (const auto& line : inTurn) closed += line.first;
    EXPECT_GT(closed, 50u) << "open and closed lines both";
    EXPECT_LT(closed, inTurn.size());
    EXPECT_EQ(threaded, inTurn) << withHoles;
  }
}

namespace {

// Each line as whether it is closed and the positions of its crossings in
// the crossing array.
using LinePlaces = std::vector<std::pair<int, std::vector<ptrdiff_t>>>;

class PlaceRecorder final : public TracedLineSink {
 public:
  explicit PlaceRecorder(const TriLineMesh& mesh) : all_(mesh.AllCrossings().data()) {}
  void Take(std::span<LevelCrossing* const> crossings, uint8_t closed) override {
    places.push_back({closed, {}});
    for (const LevelCrossing* x : crossings) places.back().second.push_back(x - all_);
  }
  LinePlaces places;

 private:
  const LevelCrossing* all_;
};

}  // namespace

// A busy grid's lines keep their crossings in the blocks of the tracing's
// arena, which outlive it: on one thread and on four, after the tracing has
// returned, they are the lines that the walk handing each line over as it
// goes (keeping none) gives, in its order.
TEST(Tracing, ABusyGridsLinesOutliveTheTracingAsTheWalkHandsThemOver) {
  Values z(120, std::vector<double>(160));
  for (size_t r = 0; r < z.size(); ++r)
    for (size_t c = 0; c < z[r].size(); ++c)
      z[r][c] = 6.0 + 5.0 * std::sin(0.37 * r + 0.11 * c * c) + 0.3 * std::cos(1.3 * r * c);
  auto built = [&z](TriLineMesh& mesh) {
    auto engine = EngineWith(z, 0.4);
    engine->BuildCoordinateArrays();
    engine->ComputeCellCentres(true);
    EXPECT_TRUE(mesh.Build(engine->nodes, engine->Centres(), engine->step, {}));
    return engine;
  };
  TriLineMesh handedMesh;
  const auto handedEngine = built(handedMesh);
  PlaceRecorder handed(handedMesh);
  WalkLinesInTurn(handedMesh, handedEngine->step, handed);
  ASSERT_GT(handed.places.size(), 1000u);
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    TriLineMesh mesh;
    const auto engine = built(mesh);
    // A megabyte of crossings for each of four threads: the lines' crossings
    // come from an arena.
    EXPECT_GT(mesh.AllCrossings().size(), (size_t{1} << 20) / sizeof(LevelCrossing*) * 4);
    std::vector<TracedLine> lines;
    TraceLines(mesh, engine->step, lines);
    PlaceRecorder traced(mesh);
    for (const TracedLine& line : lines) traced.Take(line.crossings, line.closed);
    EXPECT_EQ(traced.places, handed.places) << threads;
  }
  unsetenv("ZARVO_THREADS");
}
