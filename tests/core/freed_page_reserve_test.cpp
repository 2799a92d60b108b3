// Pages that one owner frees or gives back while a reserve keeps them serve
// a later block with what was written in them (they are not faulted in
// afresh), and neither the reserve nor the first owner's unmapping takes
// them from their new owner.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/line_point.h"
#include "platform/framework/freed_page_reserve.h"
#include "platform/framework/huge_page_array.h"

namespace {

UnwrittenVector<LinePoint> NumberedBlock(size_t count, double tag) {
  UnwrittenVector<LinePoint> block;
  block.resize(count);
  for (size_t i = 0; i < count; ++i) block[i] = {tag, static_cast<double>(i)};
  return block;
}

bool HoldsNumbered(const void* memory, size_t firstIndex, size_t count, double tag) {
  const LinePoint* const points = static_cast<const LinePoint*>(memory);
  for (size_t i = 0; i < count; ++i)
    if (points[i].x != tag || points[i].y != static_cast<double>(firstIndex + i)) return false;
  return true;
}

constexpr size_t kPerHugePage = kHugePageBytes / sizeof(LinePoint);

}  // namespace

TEST(FreedPageReserve, KeepsTheWholeHugePagesOfBlocksFreedWhileItKeeps) {
  FreedPageReserve reserve;
  // Two and a half huge pages: the half goes back at once.
  UnwrittenVector<LinePoint> kept = NumberedBlock(5 * kPerHugePage / 2, 1);
  UnwrittenVector<LinePoint> notKept = NumberedBlock(3 * kPerHugePage, 2);
  const std::byte* const start = reinterpret_cast<const std::byte*>(kept.data());
  {
    const FreedPageReserve::Keep keep(&reserve);
    kept = UnwrittenVector<LinePoint>();
    {
      const FreedPageReserve::Keep none(nullptr);
      notKept = UnwrittenVector<LinePoint>();
    }
    EXPECT_EQ(FreedPageReserve::KeepingOnThisThread(), &reserve);
  }
  EXPECT_EQ(FreedPageReserve::KeepingOnThisThread(), nullptr);

  EXPECT_EQ(reserve.Take(3 * kHugePageBytes, 4 * kHugePageBytes).memory, nullptr);
  const FreedPageReserve::Taken last = reserve.Take(kHugePageBytes, kHugePageBytes);
  ASSERT_EQ(last.memory, start + kHugePageBytes);
  ASSERT_EQ(last.bytes, kHugePageBytes);
  EXPECT_TRUE(HoldsNumbered(last.memory, kPerHugePage, kPerHugePage, 1));
  const FreedPageReserve::Taken first = reserve.Take(kHugePageBytes, 4 * kHugePageBytes);
  ASSERT_EQ(first.memory, start);
  EXPECT_EQ(first.bytes, kHugePageBytes);
  EXPECT_TRUE(HoldsNumbered(first.memory, 0, kPerHugePage, 1));
  EXPECT_EQ(reserve.Take(kHugePageBytes, kHugePageBytes).memory, nullptr) << "the other block was kept";
  FreeMappedPages(first.memory, first.bytes);
  FreeMappedPages(last.memory, last.bytes);
}

// As the cut lines' block gives back what the corner passes have read: the
// pages go to the arena's reserve, the block's range reads zeros, and lines
// cut from those pages outlive the block, whatever is mapped after it.
TEST(FreedPageReserve, PagesGivenBackFromABlockInUseServeAnArenaWhoseLinesOutliveTheBlock) {
  std::vector<LinePoints> lines;
  std::vector<UnwrittenVector<LinePoint>> later;
  {
    UnwrittenVector<LinePoint> block = NumberedBlock(3 * kPerHugePage, 5);
    FreedPageReserve reserve;
    LinePointArena arena(&reserve);
    LinePointArena::Open open(arena);
    ReleaseReadPages(block.data(), 2 * kHugePageBytes);
    std::vector<LinePoint> zeros(2 * kPerHugePage, LinePoint{0, 0});
    EXPECT_EQ(std::memcmp(block.data(), zeros.data(), 2 * kHugePageBytes), 0);
    EXPECT_TRUE(HoldsNumbered(block.data() + 2 * kPerHugePage, 2 * kPerHugePage, kPerHugePage, 5));

    // The arena's first block is the pages given back, as they were written:
    // an allocation starts one 16-byte slot into its block.
    void* const points = LinePointArena::Allocate(sizeof(LinePoint));
    EXPECT_TRUE(HoldsNumbered(points, 1, 1, 5));
    LinePointArena::Free(points);
    for (size_t i = 0; i < 200; ++i) lines.push_back(LinePoints(1000, LinePoint{static_cast<double>(i), 0}));
    // Blocks mapped now must not land in the given-back range, which the
    // block unmaps with the rest of it.
    for (size_t i = 0; i < 4; ++i) later.push_back(NumberedBlock(2 * kPerHugePage, static_cast<double>(i)));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 1000u);
    ASSERT_EQ(lines[i].front().x, static_cast<double>(i));
    ASSERT_EQ(lines[i].back().x, static_cast<double>(i));
  }
  for (size_t i = 0; i < later.size(); ++i)
    EXPECT_TRUE(HoldsNumbered(later[i].data(), 0, 2 * kPerHugePage, static_cast<double>(i)));
}
