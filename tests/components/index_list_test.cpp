// A list that holds its first indices in place must read, copy, move and
// give back its memory as a vector does, on both sides of the point where
// it starts to allocate.
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "components/display/index_list.h"

namespace {

using display::IndexList;

std::vector<int32_t> Read(const IndexList& list) { return {list.begin(), list.end()}; }

std::vector<int32_t> Counting(size_t n) {
  std::vector<int32_t> v(n);
  std::iota(v.begin(), v.end(), 7);
  return v;
}

TEST(IndexList, ReadsCopiesAndMovesInPlaceAndOnTheHeap) {
  for (size_t n : {0, 1, 2, 3, 4, 5, 17}) {
    SCOPED_TRACE(n);
    const std::vector<int32_t> expected = Counting(n);
    IndexList pushed;
    for (int32_t v : expected) pushed.push_back(v);
    ASSERT_EQ(Read(pushed), expected);
    ASSERT_EQ(pushed.size(), n);
    if (n > 0) EXPECT_EQ(pushed.back(), expected.back());

    IndexList copied(pushed);
    EXPECT_EQ(Read(copied), expected);
    copied.push_back(-1);  // the copy owns its indices
    EXPECT_EQ(Read(pushed), expected);

    IndexList moved(std::move(copied));
    EXPECT_TRUE(copied.empty());
    moved.clear();
    moved = pushed;  // over a list that may already allocate
    EXPECT_EQ(Read(moved), expected);

    IndexList assigned;
    assigned.push_back(99);
    assigned = std::move(moved);
    EXPECT_EQ(Read(assigned), expected);
    assigned = std::span<const int32_t>(Counting(3));
    EXPECT_EQ(Read(assigned), Counting(3));

    IndexList().swap(pushed);  // as the passes give a list's memory back
    EXPECT_TRUE(pushed.empty());
    pushed.push_back(5);
    EXPECT_EQ(Read(pushed), std::vector<int32_t>{5});
  }
}

}  // namespace
