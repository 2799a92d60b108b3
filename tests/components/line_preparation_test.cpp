// A prepared line that had to copy its points gives the copy back when it
// is released: the polygon builder releases most lines before it makes the
// polygons, so that their memory lies under nothing that comes after.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "components/display/line_preparation.h"

namespace {

using display::ContourLine;
using display::FloatXY;
using display::GridRectangle;
using display::PreparedLine;

TEST(LinePreparation, ReleasingGivesTheCopyBack) {
  // A closed ring of many points with one point repeated: preparing merges
  // it, so the prepared line owns a copy.
  ContourLine source;
  source.closed = true;
  for (int i = 0; i < 4096; ++i)
    source.points.push_back(FloatXY{static_cast<float>(i % 64), static_cast<float>(i / 64)});
  source.points.insert(source.points.begin() + 10, source.points[10]);
  source.points.push_back(source.points.front());
  const GridRectangle r{0, 100, 0, 100};
  std::vector<FloatXY> room;
  std::optional<PreparedLine> line = display::PrepareLineIn(room, source, 0, r, 1e-6, 1e-3, 0);
  ASSERT_TRUE(line);
  ASSERT_FALSE(line->owned.empty());
  EXPECT_EQ(line->points.data(), line->owned.data());
  line->Release();
  EXPECT_TRUE(line->points.empty());
  EXPECT_EQ(line->owned.capacity(), 0u);
}

}  // namespace
