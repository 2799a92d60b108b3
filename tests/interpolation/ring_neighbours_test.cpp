// The whole-ring search of the methods that solve a system per node: it
// lists sample nodes only, and must list what the walk of the rings offset
// by offset lists, with the same messages, on random grids and random ring
// tables.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "interpolation/ring_neighbours.h"
#include "interpolation/ring_search.h"
#include "message_recorder.h"
#include "platform/com/c_locale.h"
#include "ring_table_fixture.h"
#include "sample_grid_fixture.h"

namespace {

// The walk as it is stated, each offset taken where the table first holds
// it: whole rings until the list holds nearPointCount, the messages when
// the rings run out first.
std::vector<int32_t> StatedWholeRings(const CCircleCellTable& table, const NodeCellGrid& cells, int row,
                                      int col, int nearPointCount) {
  std::vector<int32_t> list;
  std::set<std::pair<int, int>> seen;
  int lastRing = 0;
  const RingWalkEnd end = WalkRings(
      table, row, col, cells.Rows(), cells.Cols(),
      [&](int i, int j) {
        if (!seen.insert({i, j}).second) return true;
        if (const CRandomPoint* s = SampleOnNode(cells, i, j)) list.push_back(s->index);
        return true;
      },
      [&](int k) {
        lastRing = k;
        return list.size() < static_cast<size_t>(std::max(nearPointCount, 0));
      });
  if (end == RingWalkEnd::kRingsUsedUp && list.size() < static_cast<size_t>(std::max(nearPointCount, 0))) {
    AfxMessageBox(FormatC("circle %d %f", static_cast<int>(list.size()),
                          static_cast<double>(table.Ring(lastRing).Radius())));
    AfxMessageBox("the circle data file is too small");
  }
  return list;
}

}  // namespace

TEST(WholeRingSearch, ListsWhatTheWalkLists) {
  std::mt19937 random(13);
  MessageRecorder boxes;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    CCircleCellTable table;
    ASSERT_TRUE(table.LoadImage(RandomRings(random, static_cast<float>(2 + random() % 30))));
    const SampleGrid g = RandomSampleGrid(random, 24, trial % 2 ? 4 : 40);
    const WholeRingSearch search(table, g.cells);
    for (int r = 0; r < g.nodes.Rows(); ++r)
      for (int c = 0; c < g.nodes.Cols(); ++c) {
        const int nearCount = static_cast<int>(random() % 12);
        std::vector<int32_t> fast;
        boxes.Clear();
        ASSERT_TRUE(search.Find(r, c, nearCount, fast));
        const std::vector<std::string> fastBoxes = boxes.Texts();
        boxes.Clear();
        ASSERT_EQ(fast, StatedWholeRings(table, g.cells, r, c, nearCount))
            << r << ", " << c << " near " << nearCount;
        ASSERT_EQ(fastBoxes, boxes.Texts());
      }
  }
}

TEST(WholeRingSearch, AnEmptyTableIsRefused) {
  MessageRecorder boxes;
  CCircleCellTable table;
  const SampleGrid g(2, 2);
  std::vector<int32_t> list;
  EXPECT_FALSE(WholeRingSearch(table, g.cells).Find(0, 0, 3, list));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"celllist 0"});
}
