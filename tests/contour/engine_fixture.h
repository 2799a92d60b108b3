// Engines over small grids of values, node (r, c) at x = c, y = r, filled
// as the control's AddPoint fills them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

#include "contour/grid_contour.h"

using Values = std::vector<std::vector<double>>;

inline std::unique_ptr<CGridContour> EngineWith(const Values& z, double step,
                                                const std::vector<float>& levels = {},
                                                const GridFileFactory& makeGridFile = {}) {
  auto engine = std::make_unique<CGridContour>(static_cast<int>(z.size()), static_cast<int>(z[0].size()),
                                               step, nullptr, makeGridFile);
  for (int r = 0; r < engine->rows; ++r)
    for (int c = 0; c < engine->cols; ++c)
      engine->nodes(r, c).Set(r, c, c, r, z[static_cast<size_t>(r)][static_cast<size_t>(c)], 1, engine->step);
  for (float level : levels) engine->AddCustomStep(level);
  return engine;
}

// The stages of Calculate up to the crossings.
inline void PrepareCrossings(CGridContour& engine, bool snap = true) {
  engine.BuildCoordinateArrays();
  engine.ComputeCellCentres(snap);
  engine.PrepareTriLines();
}

inline void ExpectPoints(std::span<const LinePoint> actual, const std::vector<LinePoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].x, expected[i].x) << "point " << i;
    EXPECT_DOUBLE_EQ(actual[i].y, expected[i].y) << "point " << i;
  }
}
