// Line points cut from arena blocks on several threads stay what was
// written through every move, copy, growth and free, also once the arena
// is gone; blocks that outlive their arena are released by their last line
// (the leak checker sees a block never released, the address checker one
// released twice).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/line_point.h"

namespace {

LinePoints Numbered(size_t count, double tag) {
  LinePoints points(count);
  for (size_t i = 0; i < count; ++i) points[i] = {tag, static_cast<double>(i)};
  return points;
}

void ExpectNumbered(const LinePoints& points, size_t count, double tag) {
  ASSERT_EQ(points.size(), count);
  size_t i = 0;
  while (i < count && points[i].x == tag && points[i].y == static_cast<double>(i)) ++i;
  ASSERT_EQ(i, count) << "the first point not as written";
}

// From one point to past the largest piece of a block, which the heap takes;
// each thread fills more than one block.
size_t SizeOf(size_t line) { return line % 499 == 0 ? 132'000 : 1 + line % 600; }

}  // namespace

TEST(LinePointArena, LinesOutliveTheirArenaThroughMovesCopiesAndGrowth) {
  constexpr size_t kThreads = 4, kLinesEach = 2000;
  std::vector<std::vector<LinePoints>> made(kThreads);
  {
    LinePointArena arena;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Two openings on one thread, as chunks of one loop do.
        for (size_t half = 0; half < 2; ++half) {
          LinePointArena::Open open(arena);
          for (size_t i = half * kLinesEach / 2; i < (half + 1) * kLinesEach / 2; ++i)
            made[t].push_back(Numbered(SizeOf(i), static_cast<double>(t)));
          // Freed inside the arena: its room is not reused, its block still counts it out.
          LinePoints dropped = Numbered(100, -1);
        }
      });
    for (std::thread& thread : threads) thread.join();
  }
  for (size_t t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < kLinesEach; ++i) ExpectNumbered(made[t][i], SizeOf(i), static_cast<double>(t));

  // Every other line freed, the rest moved, copied and grown past its room.
  std::vector<LinePoints> kept;
  for (size_t t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < kLinesEach; i += 2) kept.push_back(std::move(made[t][i]));
  made.clear();
  const std::vector<LinePoints> copies = kept;
  for (LinePoints& line : kept) line.push_back({-2, -2});
  for (size_t k = 0; k < kept.size(); ++k) {
    const size_t size = SizeOf(2 * (k % (kLinesEach / 2)));
    const double tag = static_cast<double>(k / (kLinesEach / 2));
    ExpectNumbered(copies[k], size, tag);
    ASSERT_EQ(kept[k].size(), size + 1);
    ASSERT_EQ(kept[k].back().x, -2);
  }
}

TEST(LinePointArena, AnArenaOpenedInsideAnotherGivesTheOuterOneBack) {
  LinePointArena outer;
  LinePointArena::Open openOuter(outer);
  LinePoints before = Numbered(10, 1);
  {
    LinePointArena inner;
    LinePointArena::Open openInner(inner);
    ExpectNumbered(Numbered(10, 2), 10, 2);
  }  // the inner arena and its block are gone
  LinePoints after = Numbered(10, 3);
  ExpectNumbered(before, 10, 1);
  ExpectNumbered(after, 10, 3);
}

// One thread opening an arena chunk after chunk, as a loop's chunks do, cuts
// on from one block instead of starting a block (and its huge pages) each time.
TEST(LinePointArena, OpeningsOneAfterAnotherShareTheThreadsBlock) {
  LinePointArena arena;
  std::vector<LinePoints> lines;
  for (int chunk = 0; chunk < 3; ++chunk) {
    LinePointArena::Open open(arena);
    lines.push_back(Numbered(10, chunk));
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::ptrdiff_t gap =
        reinterpret_cast<const char*>(lines[i].data()) - reinterpret_cast<const char*>(lines[i - 1].data());
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 1024) << "line " << i << " in a block of its own";
  }
}

// Giving the unused ends of the blocks back keeps every point cut before, and
// the lines cut after it, into the rest of the same blocks, hold what was
// written.
TEST(LinePointArena, ReleasingTheUnusedEndsKeepsEveryLine) {
  LinePointArena arena;
  LinePointArena::Open open(arena);
  std::vector<LinePoints> lines;
  for (size_t i = 0; i < 3000; ++i) {
    lines.push_back(Numbered(SizeOf(i), static_cast<double>(i)));
    if (i % 1000 == 999) arena.ReleaseUnused();
  }
  for (size_t i = 0; i < lines.size(); ++i) ExpectNumbered(lines[i], SizeOf(i), static_cast<double>(i));
}
