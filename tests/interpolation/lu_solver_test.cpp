// The LU wrapper: solutions, and singular systems in both precisions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interpolation/lu_solver.h"

TEST(SolveByLU, SolvesAndReportsSingularSystemsAsEmpty) {
  const std::vector<double> a = {2, 1, -1, -3, -1, 2, -2, 1, 2}, b = {8, -11, -3};
  const std::vector<double> x = SolveByLU<double>(a, b);
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[0], 2, 1e-12);
  EXPECT_NEAR(x[1], 3, 1e-12);
  EXPECT_NEAR(x[2], -1, 1e-12);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<float> a, b;
  } singular[] = {
      {"a zero pivot", {1, 2, 2, 4}, {1, 1}},
      // Rank 2; rounding leaves a pivot of about 1e-8 instead of 0.
      {"a pivot lost in rounding", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, {1, 1, 1}},
      {"not a number", {1, 0, 0, nan}, {1, 1}},
      {"no equation", {}, {}},
      {"a matrix of the wrong size", {1, 2, 3}, {1, 1}},
  };
  for (const auto& c : singular) EXPECT_TRUE(SolveByLU<float>(c.a, c.b).empty()) << c.name;
}
