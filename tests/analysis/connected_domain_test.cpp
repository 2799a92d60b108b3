/*
 * Checks the grouping of connected set cells in a grid: cells are set, Search groups them for a
 * chosen neighbourhood, and the queries read the result. Small drawn grids test single rules, and
 * random masks are compared with a separate flood fill. Groups are numbered by the row-major order
 * of their first cells and list their own cells in that order too. After a search GroupCount
 * includes one empty group at the end, so the expected counts are the number of domains plus one.
 */
#include "analysis/connected_domain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using N = CConnectedDomain::Neighbourhood;
using Cells = std::vector<std::pair<int, int>>;

// A grid drawn as text rows: 'X' marks a set cell; row 0 comes first.
std::unique_ptr<CConnectedDomain> FromPicture(const std::vector<std::string>& rows) {
  // The width comes from the first row, so a picture needs at least one row, and its rows should
  // be equally long.
  auto domain = std::make_unique<CConnectedDomain>(static_cast<int32_t>(rows.size()),
                                                   static_cast<int32_t>(rows[0].size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == 'X') domain->SetCell(static_cast<int32_t>(r), static_cast<int32_t>(c));
  return domain;
}

// A cell that cannot be read fails the expectation and is listed as (-1, -1), so the comparison of
// the lists fails too.
Cells GroupCells(const CConnectedDomain& domain, int32_t group) {
  Cells cells;
  for (int32_t k = 0; k < domain.GroupSize(group); ++k) {
    int32_t row = -1, col = -1;
    EXPECT_TRUE(domain.GroupCell(group, k, &row, &col));
    cells.emplace_back(row, col);
  }
  return cells;
}

// Flood fill from each unlabelled set cell in row-major order: labels every
// cell with the row-major rank of its domain's first cell.
std::vector<int> FloodLabels(const std::vector<std::vector<bool>>& set, N neighbourhood) {
  const int rows = static_cast<int>(set.size()), cols = static_cast<int>(set[0].size());
  std::vector<std::pair<int, int>> steps;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      // An edge step changes exactly one coordinate and a corner step both. (0, 0) is neither, so
      // kEdge and kCorner get 4 steps each and kEdgeCorner gets 8.
      const bool edge = (dr == 0) != (dc == 0), corner = dr != 0 && dc != 0;
      if ((neighbourhood == N::kEdge && edge) || (neighbourhood == N::kCorner && corner) ||
          (neighbourhood == N::kEdgeCorner && (edge || corner)))
        steps.emplace_back(dr, dc);
    }
  std::vector<int> label(static_cast<size_t>(rows * cols), -1);
  int next = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (!set[r][c] || label[r * cols + c] >= 0) continue;
      std::deque<std::pair<int, int>> todo{{r, c}};
      // Cells are labelled when they are queued, not when they are taken out, so a cell reached
      // from two sides enters the queue once.
      label[r * cols + c] = next;
      while (!todo.empty()) {
        const auto [cr, cc] = todo.front();
        todo.pop_front();
        for (const auto& [dr, dc] : steps) {
          const int nr = cr + dr, nc = cc + dc;
          if (nr < 0 || nc < 0 || nr >= rows || nc >= cols || !set[nr][nc] || label[nr * cols + nc] >= 0)
            continue;
          label[nr * cols + nc] = next;
          todo.emplace_back(nr, nc);
        }
      }
      // The scan meets each domain first at its row-major first cell, so counting up here gives
      // the numbering that Search is expected to produce.
      ++next;
    }
  return label;
}

}  // namespace

TEST(ConnectedDomain, EachNeighbourhoodJoinsItsOwnNeighbours) {
  struct Case {
    std::vector<std::string> picture;
    N neighbourhood;
    int32_t groupCount;
  } cases[] = {
      {{"X.", ".X"}, N::kEdge, 3},       {{"X.", ".X"}, N::kCorner, 2}, {{"X.", ".X"}, N::kEdgeCorner, 2},
      {{".X", "X."}, N::kEdge, 3},       {{".X", "X."}, N::kCorner, 2}, {{"XX", ".."}, N::kCorner, 3},
      {{"XX", ".."}, N::kEdgeCorner, 2}, {{"..", ".."}, N::kEdge, 1},
  };
  // Two set cells make one domain or two, so the count is 2 or 3. Side by side, as in "XX", they
  // stay apart under kCorner, which joins diagonal neighbours only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture[0] + "/" + c.picture[1] + " mode " +
                 std::to_string(static_cast<int>(c.neighbourhood)));
    const auto picture = FromPicture(c.picture);
    CConnectedDomain& domain = *picture;
    domain.Search(c.neighbourhood);
    EXPECT_EQ(domain.GroupCount(), c.groupCount);
    EXPECT_EQ(domain.GroupSize(c.groupCount - 1), 0) << "the last group is empty";
  }
}

// The U is joined at its bottom by a node made after the one of the single
// cell at the top right; groups are still numbered by their first cell.
TEST(ConnectedDomain, GroupsAreNumberedByTheirFirstCellAndListTheirCellsInRowMajorOrder) {
  const auto picture = FromPicture({
      "X.X.X",
      "X.X..",
      "XXX..",
  });
  CConnectedDomain& domain = *picture;
  domain.Search(N::kEdge);
  ASSERT_EQ(domain.GroupCount(), 3);
  EXPECT_EQ(GroupCells(domain, 0), (Cells{{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(GroupCells(domain, 1), (Cells{{0, 4}}));
  EXPECT_EQ(domain.GetGroupIndex(2, 1), 0);
  EXPECT_EQ(domain.GetGroupIndex(0, 4), 1);

  // The cells are set in reverse order, yet they are listed row by row: the order of the SetCell
  // calls has no effect. (2, 5) belongs to the group through its corner with (1, 6).
  CConnectedDomain scattered(3, 8);
  for (auto [r, c] : Cells{{2, 5}, {1, 7}, {1, 6}}) scattered.SetCell(r, c);
  scattered.Search(N::kEdgeCorner);
  EXPECT_EQ(GroupCells(scattered, 0), (Cells{{1, 6}, {1, 7}, {2, 5}}));
}

// Random masks against a flood fill: the same partition and the same numbers.
// The widths put runs of set cells across the 64-cell words of the set
// flags and against the last column, with and without a partial last word.
TEST(ConnectedDomain, LabelsRandomMasksAsAFloodFillDoes) {
  // The fixed seed repeats the same masks from run to run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(7);
  for (N neighbourhood : {N::kEdgeCorner, N::kEdge, N::kCorner}) {
    for (auto [density, rows, cols] : {std::tuple{0.3, 41, 57},
                                       {0.5, 41, 57},
                                       {0.7, 41, 57},
                                       {0.5, 19, 128},
                                       {0.8, 17, 193},
                                       {0.95, 9, 64}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(neighbourhood)) + " at " + std::to_string(density) + ", " +
                   std::to_string(cols) + " columns");
      // The sizes cover a single partial word (57 columns), full words only (64 and 128) and a
      // last word with a single cell (193 = 3 x 64 + 1).
      std::bernoulli_distribution draw(density);
      std::vector<std::vector<bool>> set(rows, std::vector<bool>(cols));
      CConnectedDomain domain(rows, cols);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
          if ((set[r][c] = draw(random))) domain.SetCell(r, c);
      domain.Search(neighbourhood);
      const std::vector<int> expected = FloodLabels(set, neighbourhood);
      int groups = 0, listed = 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          // An unset cell has -1 on both sides, so this also checks that no unset cell is given a
          // group.
          ASSERT_EQ(domain.GetGroupIndex(r, c), expected[r * cols + c]) << r << ", " << c;
          groups = std::max(groups, expected[r * cols + c] + 1);
        }
      ASSERT_EQ(domain.GroupCount(), groups + 1);
      for (int g = 0; g < groups; ++g) {
        const Cells cells = GroupCells(domain, g);
        EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end()));
        for (auto [r, c] : cells) EXPECT_EQ(expected[r * cols + c], g);
        listed += static_cast<int>(cells.size());
      }
      // The checks above look only at cells that are listed; the total catches a set cell that its
      // group leaves out.
      int setCount = 0;
      for (const auto& row : set) setCount += static_cast<int>(std::count(row.begin(), row.end(), true));
      EXPECT_EQ(listed, setCount);
    }
  }
}

TEST(ConnectedDomain, ASecondSearchStartsAfreshAndLaterCellsWaitForIt) {
  const auto picture = FromPicture({"X.X", "...", "X.X"});
  CConnectedDomain& domain = *picture;
  EXPECT_EQ(domain.GroupCount(), 0) << "before any search";
  EXPECT_EQ(domain.GetGroupIndex(0, 0), -1) << "set but not labelled";
  domain.Search(N::kEdge);
  // Four single cells and the empty group.
  EXPECT_EQ(domain.GroupCount(), 5);
  domain.SetCell(1, 1);
  EXPECT_EQ(domain.GetGroupIndex(1, 1), -1) << "set after the search";
  EXPECT_EQ(domain.GroupSize(0), 1) << "the results of the search stand";
  EXPECT_EQ(GroupCells(domain, 3), (Cells{{2, 2}}));
  domain.Search(N::kCorner);
  // The new centre touches all four corner cells diagonally, so kCorner joins the five into one
  // domain.
  EXPECT_EQ(domain.GroupCount(), 2);
  EXPECT_EQ(GroupCells(domain, 0), (Cells{{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}));
  domain.Search(N::kEdge);
  EXPECT_EQ(domain.GroupCount(), 6) << "the same as on a new grid";
  // Under kEdge the five cells are apart again, and the centre is the third of them in row-major
  // order, hence index 2.
  EXPECT_EQ(domain.GetGroupIndex(1, 1), 2);
}

TEST(ConnectedDomain, AnswersDefaultsOutsideTheGridAndTheGroups) {
  const auto picture = FromPicture({"X.", ".."});
  CConnectedDomain& domain = *picture;
  // Cells outside the grid are ignored. Were (0, 2) taken as a flat index in this grid of 2
  // columns, it would land on (1, 0) and join group 0, and GroupCell(0, 1) below would then
  // succeed.
  domain.SetCell(-1, 0);
  domain.SetCell(0, 2);
  domain.SetCell(2, 0);
  domain.Search(N::kEdgeCorner);
  EXPECT_EQ(domain.GroupCount(), 2);
  for (auto [r, c] : Cells{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {1, 1}})
    EXPECT_EQ(domain.GetGroupIndex(r, c), -1);
  for (int32_t g : {-1, 1, 2, INT32_MAX}) EXPECT_EQ(domain.GroupSize(g), 0);
  int32_t row = 77, col = 88;
  // The pairs are a group and a position here, not cells: one past the end, a negative position,
  // the empty last group and a negative group. A refused call leaves both outputs as they were.
  for (auto [g, k] : Cells{{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
    EXPECT_FALSE(domain.GroupCell(g, k, &row, &col));
  EXPECT_EQ(row, 77);
  EXPECT_EQ(col, 88);

  CConnectedDomain empty(0, 5);
  empty.SetCell(0, 0);
  empty.Search(N::kEdge);
  EXPECT_EQ(empty.GroupCount(), 1) << "one empty group";
  EXPECT_EQ(empty.GetGroupIndex(0, 0), -1);
}

TEST(ConnectedDomain, RefusesGridsTooLargeToLabel) {
  // The largest grid accepted here has 16384 x 16384 = 268435456 cells, and one more row is
  // refused. The product has to be formed in more than 32 bits: 2147483647 x 2147483647 would wrap
  // to 1 and pass as a tiny grid.
  EXPECT_TRUE(CConnectedDomain::SizeError(16384, 16384).empty());
  EXPECT_TRUE(CConnectedDomain::SizeError(-3, 2147483647).empty()) << "an empty grid";
  for (auto [rows, cols] : Cells{{16385, 16384}, {2147483647, 2147483647}, {100000, 100000}}) {
    EXPECT_FALSE(CConnectedDomain::SizeError(rows, cols).empty()) << rows << " x " << cols;
    EXPECT_THROW(CConnectedDomain(rows, cols), std::invalid_argument);
  }
}
