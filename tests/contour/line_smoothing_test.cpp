// Smoothing of whole lines and the smoothing stage of a calculation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "contour/line_smoothing.h"
#include "contour/triangle_corner_cutting.h"
#include "tests/contour/engine_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

CContourLine Line(LinePoints points, uint8_t closed = 0) {
  CContourLine line;
  line.points = std::move(points);
  line.closed = closed;
  line.level = 7;
  return line;
}

const Values kPeak = {{0, 0, 0}, {0, 9, 0}, {0, 0, 0}};

}  // namespace

TEST(LineSmoothing, CornerCuttingAtAThirdAndThenAQuarter) {
  CContourLine line = CutCornersThird(Line({{0, 0}, {3, 0}, {3, 3}}));
  ExpectPoints(line.points, {{0, 0}, {2, 0}, {3, 1}, {3, 3}});
  EXPECT_EQ(line.level, 7);
  CutCornersQuarter(line);
  ExpectPoints(line.points, {{0, 0}, {1.5, 0}, {2.25, 0.25}, {2.75, 0.75}, {3, 1.5}, {3, 3}});

  CContourLine straight = CutCornersThird(Line({{0, 0}, {1, 1}, {2, 2}}));
  CutCornersQuarter(straight);
  ExpectPoints(straight.points, {{0, 0}, {1, 1}, {2, 2}});

  // A kept corner before cut ones, in both passes: each point lands after
  // the one kept.
  CContourLine bent = CutCornersThird(Line({{0, 0}, {1, 0}, {2, 0}, {2, 3}}));
  ExpectPoints(bent.points, {{0, 0}, {1, 0}, {5.0 / 3.0, 0}, {2, 1}, {2, 3}});
  CutCornersQuarter(bent);
  ExpectPoints(bent.points, {{0, 0}, {1, 0}, {1.5, 0}, {1.75, 0.25}, {23.0 / 12.0, 0.75}, {2, 1.5}, {2, 3}});

  // A closed line keeps no end point of its own.
  CContourLine closed = CutCornersThird(Line({{0, 0}, {3, 0}, {3, 3}, {0, 0}}, 1));
  ExpectPoints(closed.points, {{0, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 2}});
}

// Both corner passes judge each corner by CornerCosine exactly, whether its
// cosine is worked out one at a time or four at once: lines around every
// length where the corners come in blocks or in fours, with arms of no
// length, corners at the nearly-straight bound, huge, tiny and non-finite
// coordinates, cut as the plain rule cuts them, bit for bit.
TEST(LineSmoothing, EveryCornerIsJudgedByItsOwnCosine) {
  auto towards = [](const LinePoint& v, const LinePoint& n, double k) {
    return LinePoint{(k * v.x + n.x) / (k + 1.0), (k * v.y + n.y) / (k + 1.0)};
  };
  // One pass of the plain rule: k = 2 cuts corners of a cosine that is not
  // at most −0.98, k = 3 those of a cosine above it.
  auto cutPlainly = [&](const LinePoints& p, double k) {
    LinePoints cut{p.front()};
    for (size_t i = 0; i + 2 < p.size(); ++i) {
      const double cosine = CornerCosine(p[i], p[i + 1], p[i + 2]);
      if (k == 2.0 ? !(cosine <= -0.98) : cosine > -0.98) {
        cut.push_back(towards(p[i + 1], p[i], k));
        cut.push_back(towards(p[i + 1], p[i + 2], k));
      } else {
        cut.push_back(p[i + 1]);
      }
    }
    cut.push_back(p.back());
    return cut;
  };
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const std::vector<LinePoint> odd = {{0, 0}, {0, 0}, {1e300, -1e300}, {1e-300, 1e-310}, {inf, 0},
                                      {0, nan}, {-inf, inf}, {5, 5}};
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  for (size_t size : {3, 4, 5, 6, 7, 9, 200, 257, 258, 259, 260, 261, 514, 1031}) {
    LinePoints p;
    LinePoint at{0.5, 0.25};
    for (size_t i = 0; i < size; ++i) {
      if (i % 37 == 11) {
        p.push_back(odd[(i / 37) % odd.size()]);
        continue;
      }
      if (i % 29 == 5) {
        // A corner whose cosine is −0.98 within rounding.
        p.push_back({at.x + 1.0, at.y});
        p.push_back({at.x + 1.0 + 0.98, at.y + std::sqrt(1.0 - 0.98 * 0.98)});
        at = p.back();
        ++i;
        continue;
      }
      at = {at.x + step(random), at.y + step(random)};
      p.push_back(i % 13 == 7 ? p.back() : at);
    }
    p.resize(size);
    const LinePoints expected = cutPlainly(cutPlainly(p, 2.0), 3.0);
    CContourLine line = CutCornersThird(Line(p));
    CutCornersQuarter(line);
    CornerCuttingBuffers buffers;
    const CContourLine both = CutCornersThirdThenQuarter(p, 7, 0, buffers);
    for (const LinePoints* got : std::initializer_list<const LinePoints*>{&line.points, &both.points}) {
      ASSERT_EQ(got->size(), expected.size()) << size;
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(same((*got)[i].x, expected[i].x) && same((*got)[i].y, expected[i].y))
            << "line of " << size << ", point " << i;
    }
  }
}

TEST(LineSmoothing, MidpointSubdivision) {
  PointBudget unlimited{INT64_MAX};
  CContourLine coarse;
  EXPECT_TRUE(SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}, {8, 4}}), 100.0f, coarse, unlimited));
  ExpectPoints(coarse.points, {{0, 0}, {4, 2}, {6, 4}, {8, 4}});

  CContourLine fine;
  SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}}), 1.5f, fine, unlimited);
  ExpectPoints(fine.points, {{0, 0}, {2.875, 0.125}, {3.5, 0.5}, {3.875, 1.125}, {4, 2}, {4, 4}});

  CContourLine ring;
  SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 1), 100.0f, ring, unlimited);
  ExpectPoints(ring.points, {{4, 2}, {2, 2}, {2, 0}, {4, 2}});
  EXPECT_EQ(ring.closed, 1);

  // However small the tolerance, the halving stops at its depth bound.
  CContourLine bounded;
  SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}}), 1e-30f, bounded, unlimited);
  EXPECT_EQ(bounded.points.size(), (1u << kMaxSubdivisionDepth) + 2);

  // The budget of a smoothing bounds the points of all its lines together.
  for (const bool closed : {false, true}) {
    PointBudget budget{100};
    CContourLine first, second;
    EXPECT_TRUE(SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}}, closed), 1.5f, first, budget));
    EXPECT_FALSE(SubdivideLine(Line({{0, 0}, {4, 0}, {4, 4}}, closed), 1e-30f, second, budget));
    EXPECT_EQ(first.points.size() + second.points.size(), 100u) << closed;
    EXPECT_TRUE(budget.Exhausted());
  }
}

TEST(LineSmoothing, EachMethodFillsTheLinesOfACalculation) {
  MessageRecorder boxes;
  auto engine = EngineWith(kPeak, 1.0, {5});
  PrepareCrossings(*engine);
  engine->SmoothLines(2, 0.03f);
  ASSERT_EQ(engine->lines.size(), 1u);
  EXPECT_EQ(engine->lines[0].points.size(), 10u) << "8 crossings and the first two again";
  EXPECT_EQ(engine->lines[0].level, 5);
  EXPECT_EQ(engine->lines[0].closed, 1);

  PrepareCrossings(*engine);
  engine->SmoothLines(0, 0.03f);
  ASSERT_EQ(engine->lines.size(), 1u) << "a new calculation replaces the lines";
  const CContourLine& smooth = engine->lines[0];
  EXPECT_EQ(smooth.size, 1);
  EXPECT_EQ(smooth.colour, 0);
  EXPECT_EQ(smooth.selected, 0);
  // 17 cut points and the last once more; the third cut keeps the nearly
  // straight vertices, 33 points, and the quarter cut makes 47 of them.
  ASSERT_EQ(smooth.points.size(), 47u);
  ExpectPoints({smooth.points.begin(), smooth.points.begin() + 3},
               {{0.91068972086959832, 0.55506117908787544},
                {0.9999503831793723, 0.5550611790878754},
                {1.0556721359037056, 0.5612375108587793}});

  PrepareCrossings(*engine);
  engine->SmoothLines(1, 0.01f);
  ASSERT_EQ(engine->lines.size(), 1u);
  EXPECT_EQ(engine->Tolerance(), 0.01f);
  EXPECT_GT(engine->lines[0].points.size(), 47u);
  EXPECT_TRUE(boxes.Boxes().empty());

  PrepareCrossings(*engine);
  engine->SmoothLines(3, 0.03f);
  EXPECT_TRUE(engine->lines.empty());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"不存在的平滑方法！"});
}

TEST(LineSmoothing, SubdivisionRefusesAToleranceThatIsNoPositiveNumber) {
  auto engine = EngineWith(kPeak, 1.0, {5});
  PrepareCrossings(*engine);
  engine->SmoothLines(0, 0.03f);
  const size_t points = engine->lines.at(0).points.size();
  for (float tolerance : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
    MessageRecorder boxes;
    PrepareCrossings(*engine);
    engine->SmoothLines(1, tolerance);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << tolerance;
    ASSERT_EQ(engine->lines.size(), 1u) << "the lines stay as they were";
    EXPECT_EQ(engine->lines[0].points.size(), points);
  }
}

// Many short lines of a rough surface, smoothed (or copied as traced, which
// one thread does while it walks) on one thread and on several: the same
// lines, point for point, in the same order.
TEST(LineSmoothing, TheThreadCountChangesNoLine) {
  Values rough(60, std::vector<double>(60));
  for (size_t r = 0; r < rough.size(); ++r)
    for (size_t c = 0; c < rough[r].size(); ++c)
      rough[r][c] = static_cast<double>((r * 7919 + c * 104729) % 97) / 4.0;
  auto smoothed = [&](const char* threads, int method) {
    setenv("ZARVO_THREADS", threads, 1);
    auto engine = EngineWith(rough, 1.0);
    PrepareCrossings(*engine);
    engine->SmoothLines(method, 0.05f);
    unsetenv("ZARVO_THREADS");
    return std::move(engine->lines);
  };
  for (int method : {0, 1, 2}) {
    const std::vector<CContourLine> serial = smoothed("1", method), threaded = smoothed("4", method);
    ASSERT_GT(serial.size(), 1000u) << "enough lines for every thread";
    ASSERT_EQ(serial.size(), threaded.size());
    for (size_t i = 0; i < serial.size(); ++i) {
      ASSERT_EQ(serial[i].level, threaded[i].level) << "line " << i;
      ASSERT_EQ(serial[i].closed, threaded[i].closed) << "line " << i;
      ExpectPoints(threaded[i].points, {serial[i].points.begin(), serial[i].points.end()});
    }
  }
}

// The smoothing stage cuts every traced line inside the triangles and then
// at a third and a quarter: on a grid large enough that the cut lines are
// given back to the system while the smoothed ones are made, its lines are
// those of the single-line steps, in traced order.
TEST(LineSmoothing, TheStageGivesTheLinesOfTheSingleLineSteps) {
  Values rough(190, std::vector<double>(190));
  for (size_t r = 0; r < rough.size(); ++r)
    for (size_t c = 0; c < rough[r].size(); ++c)
      rough[r][c] = static_cast<double>((r * 7919 + c * 104729) % 97) / 16.0 + 0.001 * static_cast<double>(c);
  auto engine = EngineWith(rough, 1.0);
  PrepareCrossings(*engine);
  engine->TraceLines();
  std::vector<CContourLine> expected;
  size_t cutPoints = 0;
  for (const TracedLine& traced : engine->TracedLines()) {
    engine->CutCornersInTriangles(traced);
    if (engine->CutLines().size() == expected.size()) continue;
    CContourLine cut = engine->CutLines().back();
    cutPoints += cut.points.size();
    if (cut.closed) cut.points.push_back(cut.points.back());
    CContourLine line = CutCornersThird(cut);
    CutCornersQuarter(line);
    expected.push_back(std::move(line));
  }
  ASSERT_GT(cutPoints * sizeof(LinePoint), size_t{8} << 20) << "a block of several huge pages";

  PrepareCrossings(*engine);
  engine->SmoothLines(0, 0.03f);
  ASSERT_EQ(engine->lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(engine->lines[i].level, expected[i].level) << "line " << i;
    ASSERT_EQ(engine->lines[i].closed, expected[i].closed) << "line " << i;
    const LinePoints& got = engine->lines[i].points;
    ASSERT_EQ(got.size(), expected[i].points.size()) << "line " << i;
    for (size_t p = 0; p < got.size(); ++p)
      ASSERT_TRUE(got[p].x == expected[i].points[p].x && got[p].y == expected[i].points[p].y)
          << "line " << i << " point " << p;
  }
}
