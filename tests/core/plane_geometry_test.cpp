// Plane lines, intersections and triangle measures.
#include <gtest/gtest.h>

#include <cmath>

#include "core/plane_geometry.h"

TEST(PlaneGeometry, LinesThroughPointsAndTheirPerpendiculars) {
  // An x difference of 0.00005 already counts as vertical, and the line takes the first point's x.
  const LineEquation steep = LineThroughPoints(1.0, 0.0, 1.00005, 7.0);
  EXPECT_EQ(steep.vertical, 1);
  EXPECT_EQ(steep.xVertical, 1.0);
  const LineEquation slanted = LineThroughPoints(0, 1, 2, 5);
  EXPECT_EQ(slanted.vertical, 0);
  EXPECT_DOUBLE_EQ(slanted.slope, 2.0);
  EXPECT_DOUBLE_EQ(slanted.intercept, 1.0);

  // Slope -1/2 through (2, 5) gives the intercept 5 + 0.5 · 2 = 6.
  const LineEquation normal = PerpendicularLine(slanted, 2, 5);
  EXPECT_DOUBLE_EQ(normal.slope, -0.5);
  EXPECT_DOUBLE_EQ(normal.intercept, 6.0);
  EXPECT_EQ(PerpendicularLine(steep, 3, 4).vertical, 0);
  EXPECT_EQ(PerpendicularLine(steep, 3, 4).intercept, 4.0);
  // A slope of 0.0001 / 5 = 0.00002 counts as flat, so the perpendicular is vertical instead of
  // having slope -50000.
  const LineEquation flat = LineThroughPoints(0, 2, 5, 2.0001);
  EXPECT_EQ(PerpendicularLine(flat, 3, 4).vertical, 1);
  EXPECT_EQ(PerpendicularLine(flat, 3, 4).xVertical, 3.0);

  // With 0.5 the line passes through the middle of the two points, here (1, 2).
  const LineEquation bisector = PerpendicularBisector(0.5, 1, 0, 1, 4);
  EXPECT_EQ(bisector.vertical, 0);
  EXPECT_EQ(bisector.slope, 0.0);
  EXPECT_EQ(bisector.intercept, 2.0);
  const LineEquation upright = PerpendicularBisector(0.5, 0, 3, 4, 3);
  EXPECT_EQ(upright.vertical, 1);
  EXPECT_EQ(upright.xVertical, 2.0);
}

TEST(PlaneGeometry, IntersectionsAndParallelLines) {
  const LinePoint p = GetCrossPoint({0, 0}, {2, 2}, {0, 2}, {2, 0});
  EXPECT_DOUBLE_EQ(p.x, 1.0);
  EXPECT_DOUBLE_EQ(p.y, 1.0);
  const LinePoint withVertical = GetCrossPoint({3, -1}, {3, 9}, {0, 1}, {1, 2});
  EXPECT_DOUBLE_EQ(withVertical.x, 3.0);
  EXPECT_DOUBLE_EQ(withVertical.y, 4.0);

  // Lines without a single crossing are reported through the coordinates, not by an exception, so
  // a caller has to test them with isfinite.
  const LinePoint twoVerticals = GetCrossPoint({1, 0}, {1, 5}, {2, 0}, {2, 5});
  EXPECT_TRUE(std::isnan(twoVerticals.x));
  EXPECT_TRUE(std::isnan(twoVerticals.y));
  const LinePoint parallel = GetCrossPoint({0, 0}, {1, 1}, {0, 1}, {1, 2});
  EXPECT_FALSE(std::isfinite(parallel.x));
}

TEST(PlaneGeometry, TriangleAreaAndCircumRadius) {
  EXPECT_EQ(TrapezoidArea(1, 2, 3, 4), 6.0f);
  // The sign gives the turning direction: counter-clockwise corners yield a negative area,
  // clockwise ones a positive area.
  EXPECT_EQ(TriangleArea(0, 0, 1, 0, 0, 1), -0.5f);
  EXPECT_EQ(TriangleArea(0, 0, 0, 1, 1, 0), 0.5f);
  // Points on one line have no circumcircle; the result is then a large finite value, 1e11 rounded
  // to float.
  EXPECT_EQ(CircumRadiusSquared(0, 0, 1, 0, 2, 0), 99999997952.0f);
  // The right triangle's circumcentre is the middle of its hypotenuse.
  EXPECT_FLOAT_EQ(CircumRadiusSquared(0, 0, 2, 0, 2, 2), 2.0f);
}
