// The one-variable polynomial fit and the quadratic trend surface.
#include <gtest/gtest.h>

#include <vector>

#include "interpolation/least_squares_fits.h"

// Feeds both fits data whose coefficients or surface are known in advance and compares the results
// within a tolerance, then gives them degenerate input. The polynomial fit must still return
// finite coefficients, while the surface fit must report failure. A surface fit is filled point by
// point, summed, turned into normal equations and solved before it is evaluated.
TEST(FitOrthogonalPolynomial, FitsLinesAndNeverDividesByZero) {
  const struct {
    const char* name;
    std::vector<FitPair> pairs;
    double a0, a1;
  } cases[] = {
      {"a line", {{1, 3}, {2, 5}, {3, 7}}, 1, 2},
      {"one pair", {{4, 9}}, 9, 0},
      // All pairs at one x: the first-order polynomial vanishes on every
      // point, so the slope is 0 and a0 the mean.
      {"one x", {{2, 1}, {2, 3}, {2, 8}}, 4, 0},
      {"a scatter", {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, 0.6, 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a(3, -7);
    FitOrthogonalPolynomial(c.pairs, a, 2);
    EXPECT_NEAR(a[0], c.a0, 1e-12);
    EXPECT_NEAR(a[1], c.a1, 1e-12);
    EXPECT_EQ(a[2], -7) << "only the coefficients asked for are written";
  }
  std::vector<double> quadratic(3);
  // The mean x is 0.5 and x² = (x − 0.5)² + (x − 0.5) + 0.25, so the leading coefficient is 1.
  FitOrthogonalPolynomial(std::vector<FitPair>{{-1, 1}, {0, 0}, {1, 1}, {2, 4}}, quadratic, 3);
  EXPECT_NEAR(quadratic[2], 1, 1e-12) << "the second power of x − x̄";
}

TEST(CQuadSurfaceFit, ReproducesQuadraticsAndRefusesPointsThatDoNotDetermineOne) {
  const auto surface = [](float x, float y) { return x * x + y; };
  const auto fitted = [&](std::vector<std::pair<float, float>> points, float ox, float oy) {
    CQuadSurfaceFit fit(6, static_cast<int32_t>(points.size()));
    // Heights come from the unshifted point, so the fitted surface is the same one moved by (ox,
    // oy).
    for (size_t i = 0; i < points.size(); ++i)
      fit.SetPoint(static_cast<int32_t>(i), points[i].first + ox, points[i].second + oy,
                   surface(points[i].first, points[i].second));
    fit.AccumulateSums();
    fit.BuildNormalEquations();
    // Solve runs before fit is copied into the pair, so the returned copy can be evaluated.
    return std::pair{fit.Solve(), fit};
  };
  const std::vector<std::pair<float, float>> six = {{0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 2}, {2, 3}};
  // Far from the origin the sums are formed about the points' mean.
  for (const float offset : {0.0f, 150.0f}) {
    SCOPED_TRACE(offset);
    auto [solved, fit] = fitted(six, offset, offset);
    ASSERT_TRUE(solved);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {3, -1}, {1.5f, 2.5f}})
      EXPECT_NEAR(fit.Evaluate(x + offset, y + offset), surface(x, y), 2e-3);
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(fitted({{1, 2}, {3, 3}, {2, 1}}, 0, 0).first) << "three points";
  // Seven points are enough in number, but x equals y at each, so the x and y terms cannot be told
  // apart.
  EXPECT_FALSE(fitted({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, 0, 0).first) << "one line";
  testing::internal::GetCapturedStdout();

  const CQuadSurfaceFit defaults(0, 9);
  EXPECT_EQ(defaults.Terms(), 6);
  EXPECT_EQ(defaults.Points(), 6);
}
