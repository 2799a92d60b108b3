// The numeric helpers: the Gauss solver, Lagrange interpolation, rounding,
// tolerances, angles, the number filter and node export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/numeric_helpers.h"
#include "interpolation/gauss_solver.h"
#include "interpolation/lagrange_2d.h"
#include "tests/support/message_recorder.h"

// Feeds the numeric functions small inputs whose results were worked out by hand and compares the
// returned value, or the container changed in place, with them. The groups share no state, so each
// can run alone. Functions that print or show a message are called with stdout captured or a
// message recorder already alive, because a report made earlier would be missed. Beside the
// ordinary values stand the edge cases: ties, signed zeros, NaN, empty axes, short buffers and
// coinciding points.
TEST(SolveLinearSystem, SolvesWithFullPivotingAndReportsSingularSystems) {
  // The first pivot is 0, so elimination needs an exchange. The rows read x1 = 2 and x0 = 3; the
  // solution replaces b in the order of the unknowns, hence {3, 2}.
  std::vector<float> a = {0, 1, 1, 0}, b = {2, 3};
  EXPECT_EQ(SolveLinearSystem(a, b, 2), 1);
  EXPECT_EQ(b, (std::vector<float>{3, 2}));

  std::vector<float> a3 = {2, 1, -1, -3, -1, 2, -2, 1, 2}, b3 = {8, -11, -3};
  ASSERT_EQ(SolveLinearSystem(a3, b3, 3), 1);
  EXPECT_NEAR(b3[0], 2, 1e-5);
  EXPECT_NEAR(b3[1], 3, 1e-5);
  EXPECT_NEAR(b3[2], -1, 1e-5);

  // The second row is twice the first: with 4 as pivot, the remaining entry is 1 - 2 * 2 / 4 = 0.
  std::vector<float> singular = {1, 2, 2, 4}, rhs = {1, 1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(SolveLinearSystem(singular, rhs, 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail\n");

  // Rank 2 in exact arithmetic; 4-byte rounding leaves a pivot far below
  // the entries but far above 1e-16.
  std::vector<float> rankTwo = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, rhs3 = {1, 1, 1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(SolveLinearSystem(rankTwo, rhs3, 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail\n");

  // Two unknowns need four coefficients; three are refused with 0.
  std::vector<float> tooShort = {1, 2, 3};
  EXPECT_EQ(SolveLinearSystem(tooShort, rhs, 2), 0);
}

TEST(Lagrange2D, ReproducesNodesAndUsesItsWindow) {
  const std::vector<double> xs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ys = {0, 2, 3};
  // y runs fastest: the value of node (i, j) lies at i * 3 + j, the layout Lagrange2D reads.
  std::vector<double> values;
  for (double x : xs)
    for (double y : ys) values.push_back(std::sin(x) + y * y);
  for (size_t i = 0; i < xs.size(); ++i)
    for (size_t j = 0; j < ys.size(); ++j)
      EXPECT_NEAR(Lagrange2D(xs, ys, values, xs[i], ys[j]), values[i * ys.size() + j], 1e-12);

  // Three nodes on an axis: every position uses all three.
  for (double y : {-1.0, 0.5, 2.5, 7.0}) {
    const LagrangeWindow w = LagrangeWindowAt(ys, y);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 2);
  }
  const LagrangeWindow inside = LagrangeWindowAt(xs, 4.5);  // nodes 5 - 3 to 5 + 4, 1-based
  EXPECT_EQ(inside.first, 1);
  EXPECT_EQ(inside.last, 8);
  // No node lies below -2, so the window 0 - 3 to 0 + 4, 1-based, is cut to nodes 1 to 4.
  const LagrangeWindow atStart = LagrangeWindowAt(xs, -2);
  EXPECT_EQ(atStart.first, 0);
  EXPECT_EQ(atStart.last, 3);
  const LagrangeWindow atEnd = LagrangeWindowAt(xs, 9);
  EXPECT_EQ(atEnd.first, 6);
  EXPECT_EQ(atEnd.last, 9);

  // A quadratic in y is reproduced between the nodes too.
  EXPECT_NEAR(Lagrange2D(xs, ys, values, 4, 2.5), std::sin(4.0) + 6.25, 1e-12);
  EXPECT_TRUE(std::isnan(Lagrange2D(xs, ys, values, std::nan(""), 1)));
  EXPECT_EQ(Lagrange2D({}, ys, values, 1, 1), 0.0);
  // With one node per axis the interpolant is constant, whatever the position.
  const std::vector<double> one = {5}, oneValue = {7};
  EXPECT_EQ(Lagrange2D(one, one, oneValue, 3, 9), 7.0);
}

TEST(NumericHelpers, RoundingAndComparisons) {
  EXPECT_EQ(RoundHalfUp(-0.5f), 0.0f);
  EXPECT_EQ(RoundHalfUp(2.5f), 3.0f);
  // In 4-byte reals 0.49999997 + 0.5 rounds to 1, so taking the floor of that sum would give 1
  // instead of 0.
  EXPECT_EQ(RoundHalfUp(0.49999997f), 0.0f);
  EXPECT_EQ(RoundAwayFromZero(-0.5), -1);
  EXPECT_EQ(RoundAwayFromZero(2.5), 3);
  EXPECT_EQ(RoundAwayFromZero(-2.4), -2);
  // A value beyond 64 bits is held at the limit, and NaN becomes 0, since neither has a defined
  // integer conversion.
  EXPECT_EQ(RoundAwayFromZero(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundAwayFromZero(std::nan("")), 0);

  const double zero = 0.0, negativeZero = -0.0;
  // The two zeros compare equal, so the sign bit has to tell them apart: in a tie both functions
  // return the second argument.
  EXPECT_TRUE(std::signbit(MinDouble(zero, negativeZero)));
  EXPECT_TRUE(std::signbit(MaxDouble(zero, negativeZero)));
  // The bound is strict: a difference of exactly 0.5 does not count as near.
  EXPECT_FALSE(NearlyEqual(1.0f, 1.5f, 0.5f));
  EXPECT_TRUE(NearlyEqual(1.0f, 1.4f, 0.5f));
  EXPECT_TRUE(InGrid(0, 2, 1, 3));
  EXPECT_FALSE(InGrid(1, 0, 1, 3));
  // The tolerance holds per axis: both offsets are 0.00009, although the distance, about 0.000127,
  // exceeds 0.0001.
  EXPECT_TRUE(SamePoint(1, 1, 1.00009, 0.99991));
  EXPECT_FALSE(SamePoint(1, 1, 1.00011, 1));
}

TEST(NumericHelpers, AnglesAndLengths) {
  struct Case {
    float x2, y2, expected;
  };
  // Angles run counterclockwise from the positive x axis within one full turn, so straight down is
  // 3π/2, not -π/2.
  const Case cases[] = {{0, -1, 4.712389f},
                        {-1, 0, 3.1415927f},
                        {0, 1, 1.5707964f},
                        {1, 0, 0.0f},
                        {-1, -1, 5 * std::numbers::pi_v<float> / 4},
                        {1, -1, 7 * std::numbers::pi_v<float> / 4}};
  for (const Case& c : cases)
    EXPECT_NEAR(DirectionAngle(0, 0, c.x2, c.y2), c.expected, 1e-6) << c.x2 << "," << c.y2;

  // The vertex is the middle argument. Here one leg has no length and the quotient would be 0 / 0;
  // the agreed result is 1.
  EXPECT_EQ(CosAngleAtVertex({1, 1}, {1, 1}, {3, 4}), 1.0f);
  EXPECT_NEAR(CosAngleAtVertex({1, 0}, {0, 0}, {0, 1}), 0.0f, 1e-7);
  EXPECT_NEAR(CosAngleAtVertex({-1, 0}, {0, 0}, {1, 0}), -1.0f, 1e-7);
  EXPECT_EQ(PointDistance(0, 0, 3, 4, true), 5.0f);
  EXPECT_EQ(PointDistance(0, 0, 3, 4, false), 25.0f);
  EXPECT_EQ(ClampLength(3, 4, 1, 2), 2.0f);
  EXPECT_EQ(ClampLength(0.1f, 0, 1, 2), 1.0f);
  EXPECT_EQ(ClampLength(1.5f, 0, 1, 2), 1.5f);
}

TEST(NumericHelpers, NumberFilterAndEdgeInterpolation) {
  std::string text = "x=1.5e3;y=-2";
  BlankNonNumericChars(text);
  EXPECT_EQ(text, "  1.5e3   -2");

  MessageRecorder boxes;
  EXPECT_FLOAT_EQ(LevelPointOnEdge(0, 10, 4, 20, 15), 2.0f);
  EXPECT_TRUE(boxes.Boxes().empty());
  // Level 25 lies outside 10 to 20: the line is extended to 4 * 15 / 10 = 6 and a message is
  // shown. Equal end values, as in the next call, give the first position and the same message.
  EXPECT_FLOAT_EQ(LevelPointOnEdge(0, 10, 4, 20, 25), 6.0f);
  EXPECT_EQ(LevelPointOnEdge(1, 5, 4, 5, 5), 1.0f);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"not mid value", "not mid value"}));
}

TEST(NumericHelpers, ExportNodeValuesColumnAfterColumn) {
  PointGrid nodes(2, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) nodes(i, j).z = 10 * i + j;
  std::vector<double> out(6, -1);
  ExportNodeValues(nodes, out);
  EXPECT_EQ(out, (std::vector<double>{0, 10, 1, 11, 2, 12}));
  // Six values do not fit into five places, so nothing is written, not even the part that would
  // fit.
  std::vector<double> tooShort(5, -1);
  ExportNodeValues(nodes, tooShort);
  EXPECT_EQ(tooShort, std::vector<double>(5, -1));
}

TEST(NumericHelpers, SortPointsByAxisKeepsTheOrderOfEqualKeys) {
  std::vector<PointF> points = {{3, 0}, {1, 1}, {2, 2}, {1, 3}, {std::nanf(""), 4}, {0, 5}, {1, 6}};
  std::vector<PointF*> refs;
  for (PointF& p : points) refs.push_back(&p);
  // The first four leave out the NaN key. Comparing pointers rather than values shows that points
  // 1 and 3, both at x = 1, keep their order.
  std::vector<PointF*> byX(refs.begin(), refs.begin() + 4);
  SortPointsByAxis(byX, 0);
  EXPECT_EQ(byX, (std::vector<PointF*>{&points[1], &points[3], &points[2], &points[0]}));
  std::vector<PointF*> byY = {&points[6], &points[0], &points[5]};
  SortPointsByAxis(byY, 1);
  EXPECT_EQ(byY, (std::vector<PointF*>{&points[0], &points[5], &points[6]}));
  SortPointsByAxis(refs, 0);  // a key that is not a number must not derail it
  EXPECT_EQ(refs.size(), points.size());
}
