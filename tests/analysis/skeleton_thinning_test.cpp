// Thinning of drawn shapes: the cases that decide single cells, and the
// topology of the skeletons of larger shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "analysis/skeleton_thinning.h"
#include "morphology_fixture.h"

namespace {

struct Shape {
  int rows;
  int cols;
  std::function<bool(int r, int c)> inside;
};

Picture Rasterize(const Shape& s) {
  Picture picture(s.rows, std::string(s.cols, '.'));
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c)
      if (s.inside(r, c)) picture[r][c] = '#';
  return picture;
}

// Connected groups of cells equal to `set` ('#' or '.'), through eight or
// four neighbours; with interiorOnly, groups touching the grid's edge are
// not counted.
int Groups(const Picture& p, char set, bool eight, bool interiorOnly) {
  const int rows = static_cast<int>(p.size()), cols = static_cast<int>(p[0].size());
  std::vector<int> seen(rows * cols, 0);
  int groups = 0;
  for (int r0 = 0; r0 < rows; ++r0)
    for (int c0 = 0; c0 < cols; ++c0) {
      if (p[r0][c0] != set || seen[r0 * cols + c0]) continue;
      std::vector<std::pair<int, int>> stack{{r0, c0}};
      // Cells are flagged when pushed, not when popped, so that each enters the stack once
      // although several neighbours may reach it.
      seen[r0 * cols + c0] = 1;
      bool edge = false;
      while (!stack.empty()) {
        auto [r, c] = stack.back();
        stack.pop_back();
        edge |= r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            if ((dr == 0 && dc == 0) || (!eight && dr != 0 && dc != 0)) continue;
            const int rr = r + dr, cc = c + dc;
            if (rr < 0 || cc < 0 || rr >= rows || cc >= cols || p[rr][cc] != set || seen[rr * cols + cc])
              continue;
            seen[rr * cols + cc] = 1;
            stack.push_back({rr, cc});
          }
      }
      if (!interiorOnly || !edge) ++groups;
    }
  return groups;
}

int Spots(const Picture& p) { return Groups(p, '#', true, false); }
// Set cells join through corners, so the background may only join through sides; otherwise a hole
// could leak out through a diagonal line one cell wide. Background that reaches the rim is
// outside, not a hole.
int Holes(const Picture& p) { return Groups(p, '.', false, true); }

bool HasFullSquare(const Picture& p) {
  for (size_t r = 0; r + 1 < p.size(); ++r)
    for (size_t c = 0; c + 1 < p[0].size(); ++c)
      if (p[r][c] == '#' && p[r][c + 1] == '#' && p[r + 1][c] == '#' && p[r + 1][c + 1] == '#') return true;
  return false;
}

int EndPoints(const Picture& p) {
  const CMorphologyMatrix m = Draw(p);
  int ends = 0;
  // The test for a set cell is needed because clear cells have a crossing number too, and it can
  // also be 1.
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c) ends += m.Item(r, c) == 1 && m.CrossingNumber(r, c) == 1;
  return ends;
}

}  // namespace

TEST(Thinning, DecidesCellsAsTheirNeighbourhoodsSay) {
  struct Case {
    const char* what;
    Picture before;
    bool removeEdgeBumps;
    bool crossPress;
    Picture after;
  };
  const Case cases[] = {
      {"a single cell stays", {".....", "..#..", "....."}, false, false, {".....", "..#..", "....."}},
      {"a single cell on an edge stays",
       {"..#..", ".....", "....."},
       false,
       false,
       {"..#..", ".....", "....."}},
      {"a single cell in a corner goes",
       {"#....", ".....", "....."},
       false,
       false,
       {".....", ".....", "....."}},
      {"a band three high keeps its middle row, one shorter at each end",
       {"............", ".##########.", ".##########.", ".##########.", "............"},
       false,
       false,
       {"............", "............", "..########..", "............", "............"}},
      {"a band two high keeps its lower row",
       {"............", ".##########.", ".##########.", "............"},
       false,
       false,
       {"............", "............", ".##########.", "............"}},
      {"a full grid loses its rim first and ends as one cell",
       {"######", "######", "######", "######", "######", "######"},
       false,
       false,
       {"......", "......", "...#..", "......", "......", "......"}},
      {"an edge bump stays without bump removal",
       {".....", ".#...", ".##..", ".#...", ".#...", ".#...", "....."},
       false,
       false,
       {".....", ".#...", ".##..", ".#...", ".#...", ".#...", "....."}},
      {"an edge bump goes with bump removal",
       {".....", ".#...", ".##..", ".#...", ".#...", ".#...", "....."},
       true,
       false,
       {".....", ".#...", ".#...", ".#...", ".#...", ".#...", "....."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Thinned(c.before, c.removeEdgeBumps, c.crossPress), c.after) << c.what;
}

TEST(Thinning, CrossPressKeepsACellWithBackgroundAtBothEndsOfADiagonal) {
  // (2, 2)'s set neighbours are up, up-right and right: code 117.
  const Picture staircase{".....", "..##.", "..##.", ".....", "....."};
  // Code 117 is 1 + 4 + 16 + 32 + 64: left, down, down-left, down-right and up-left are clear.
  // Bits 64 and 32 are the two ends of one diagonal, and with crossPress that alone keeps the
  // cell.
  const Picture off = Thinned(staircase, false, false), on = Thinned(staircase, false, true);
  EXPECT_EQ(off[2][2], '.');
  EXPECT_EQ(on[2][2], '#');
}

// Edge bumps removed first: a rasterised circle's single cells on its axes
// would otherwise leave spurs.
TEST(Thinning, SkeletonsAreOneCellWideAndKeepTheShapesTopology) {
  auto disc = [](double r0, double c0, double radius) {
    return [=](int r, int c) { return std::hypot(r - r0, c - c0) <= radius; };
  };
  struct Case {
    const char* what;
    Shape shape;
    int endPoints;  // -1: not fixed by the shape
  };
  const Case cases[] = {
      {"bar", {9, 24, [](int r, int c) { return r >= 2 && r <= 6 && c >= 2 && c <= 21; }}, 2},
      {"cross",
       {21, 21,
        [](int r, int c) {
          return (r >= 8 && r <= 12 && c >= 2 && c <= 18) || (c >= 8 && c <= 12 && r >= 2 && r <= 18);
        }},
       4},
      {"ring", {21, 21, [&](int r, int c) { return disc(10, 10, 8)(r, c) && !disc(10, 10, 5)(r, c); }}, 0},
      {"blob with a hole",
       {24, 30,
        [&](int r, int c) {
          return (disc(11, 12, 9)(r, c) || disc(13, 19, 7)(r, c)) && !disc(11, 13, 2.5)(r, c);
        }},
       -1},
  };
  for (const Case& c : cases) {
    const Picture shape = Rasterize(c.shape);
    const Picture skeleton = Thinned(shape, true);
    SCOPED_TRACE(testing::PrintToString(skeleton));
    EXPECT_EQ(Spots(skeleton), Spots(shape)) << c.what;
    EXPECT_EQ(Holes(skeleton), Holes(shape)) << c.what;
    EXPECT_FALSE(HasFullSquare(skeleton)) << c.what;
    if (c.endPoints >= 0) {
      EXPECT_EQ(EndPoints(skeleton), c.endPoints) << c.what;
    }
  }
}

namespace {

// Thinning as a sequence of whole-grid sweeps, every pass visiting every
// cell; the workspace bytes of each cell in plain arrays.
class SweepingThinning {
 public:
  SweepingThinning(int rows, int cols) : rows_(rows), cols_(cols), cells_(rows * cols) {}
  void Set(int r, int c) { cells_[r * cols_ + c].set = 1; }
  const MorphologyCell& Cell(int r, int c) const { return cells_[r * cols_ + c]; }

  // Bumps are cleared once, then rounds of coding, deciding and clearing run until no set border
  // cell without a keep flag is left, and corners go last. The loop ends because a round takes
  // each cell it handles out of play: the cell gets keep or loses set.
  void Thin(bool removeEdgeBumps, bool crossPress) {
    if (removeEdgeBumps) ClearInner([&](int r, int c) { return IsBump(r, c); });
    for (;;) {
      // All codes are computed before the first decision, so every cell of a round is judged on
      // the same shape; of what the decisions read, only the keep flags change while the round
      // runs.
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
          if (IsSet(r, c)) Code(r, c);
      bool processed = false;
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
          MorphologyCell& cell = At(r, c);
          if (!IsSet(r, c) || !cell.border || cell.keep) continue;
          processed = true;
          if (Keeps(cell.code, crossPress)) {
            cell.keep = 1;
            continue;
          }
          cell.mark = 1;
          const int k = cell.code;
          // Swaps left with right and down with up, giving the side that must be clear on the
          // neighbour opposite. In a band two cells high an upper cell has bit 8, mirrored 4; the
          // cell below it has bit 4 and gets keep, so the lower row survives.
          const int mirrored = (k & 1 ? 2 : 0) | (k & 2 ? 1 : 0) | (k & 4 ? 8 : 0) | (k & 8 ? 4 : 0);
          // The order up, left, right, down is part of the result, because only the first matching
          // neighbour is protected.
          for (auto [dr, dc] : {std::pair{-1, 0}, {0, -1}, {0, 1}, {1, 0}})
            if (IsSet(r + dr, c + dc) && (At(r + dr, c + dc).code & mirrored)) {
              // The neighbour may already be marked in this round. It is then cleared all the
              // same, keep flag included, since the clearing step looks at mark alone.
              At(r + dr, c + dc).keep = 1;
              break;
            }
        }
      if (!processed) break;
      for (MorphologyCell& cell : cells_)
        if (cell.mark) cell.set = cell.keep = cell.mark = 0;
    }
    ClearInner([&](int r, int c) { return IsCorner(r, c); });
  }

 private:
  bool Inside(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  bool IsSet(int r, int c) const { return Inside(r, c) && cells_[r * cols_ + c].set == 1; }
  MorphologyCell& At(int r, int c) { return cells_[r * cols_ + c]; }

  template <class Test>
  void ClearInner(Test test) {
    // Rim cells are left out. Clearing happens at once, so later cells are tested against a grid
    // without the ones already removed.
    for (int r = 1; r + 1 < rows_; ++r)
      for (int c = 1; c + 1 < cols_; ++c)
        if (IsSet(r, c) && test(r, c)) At(r, c).set = 0;
  }
  int RowCode(int r, int c) const { return 4 * IsSet(r, c - 1) + 2 * IsSet(r, c) + IsSet(r, c + 1); }
  bool IsBump(int r, int c) const {
    // Each row is read as three bits: left 4, centre 2, right 1. A cell to the right of a vertical
    // line gives 4, 6, 4; the other three cases are the same bump turned.
    const int t = RowCode(r - 1, c), m = RowCode(r, c), b = RowCode(r + 1, c);
    return (t == 4 && m == 6 && b == 4) || (t == 7 && m == 2 && b == 0) || (t == 1 && m == 3 && b == 1) ||
           (t == 0 && m == 2 && b == 7);
  }
  // Neighbours by bit: left, right, down, up, down-left, down-right,
  // up-left, up-right.
  static constexpr int kDr[8] = {0, 0, 1, -1, 1, 1, -1, -1};
  static constexpr int kDc[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
  void Code(int r, int c) {
    MorphologyCell& cell = At(r, c);
    // The code is reset before the early return, so an inner cell has code 0 and cannot be picked
    // as the neighbour to protect.
    cell.code = 0;
    // Positions off the grid count as clear here but set no bit in the code below. A rim cell of a
    // full grid is therefore a border cell with code 0, which Keeps rejects, so the rim goes in
    // the first round.
    cell.border = !IsSet(r - 1, c) || !IsSet(r, c - 1) || !IsSet(r, c + 1) || !IsSet(r + 1, c);
    if (!cell.border) return;
    for (int n = 0; n < 8; ++n)
      if (Inside(r + kDr[n], c + kDc[n]) && !IsSet(r + kDr[n], c + kDc[n])) cell.code |= 1 << n;
  }
  static bool Keeps(int k, bool crossPress) {
    auto has = [&](int bit) { return (k & bit) != 0; };
    // Left and right both clear, or up and down, means the shape is one cell thick here and
    // removal could cut it.
    if ((has(1) && has(2)) || (has(4) && has(8))) return true;
    if (crossPress && ((has(64) && has(32)) || (has(16) && has(128)))) return true;
    // A row holds a side, a diagonal next to it, the side beyond that and the other diagonal of
    // that second side. Example for the first row: code 5 has left and down clear but down-left
    // set, and removing the cell could cut that neighbour off.
    const int patterns[8][4] = {{1, 16, 4, 32}, {1, 64, 8, 128}, {2, 32, 4, 16}, {2, 128, 8, 64},
                                {4, 16, 1, 64}, {4, 32, 2, 128}, {8, 64, 1, 16}, {8, 128, 2, 32}};
    for (const auto& p : patterns)
      if (has(p[0]) && ((!has(p[1]) && has(p[2])) || (!has(p[2]) && has(p[3])))) return true;
    return false;
  }
  bool IsCorner(int r, int c) const {
    auto s = [&](int n) { return IsSet(r + kDr[n], c + kDc[n]); };
    const bool left = s(0), right = s(1), down = s(2), up = s(3), dl = s(4), dr = s(5), ul = s(6), ur = s(7);
    // In each case two adjoining sides are set and the three cells opposite are clear. The two set
    // neighbours touch each other at a corner, so the line stays connected without this cell.
    return (left && up && !down && !dr && !right) || (left && down && !right && !ur && !up) ||
           (down && right && !left && !ul && !up) || (right && up && !down && !dl && !left);
  }

  int rows_;
  int cols_;
  std::vector<MorphologyCell> cells_;
};

}  // namespace

TEST(Thinning, VisitingOnlyOpenCellsGivesTheResultOfFullSweeps) {
  // The fixed seed and the plain remainders repeat the same grids in each run; the sequence of
  // mt19937 is set by the standard, while the results of the library's distributions are not.
  std::mt19937 random(20261227);
  for (int round = 0; round < 24; ++round) {
    const int rows = 20 + static_cast<int>(random() % 40), cols = 20 + static_cast<int>(random() % 40);
    // The periods 2, 3 and 4 meet every 12 rounds, so 24 rounds go through all eight combinations
    // of the three switches at least twice.
    const bool blobs = round % 2 == 0, removeEdgeBumps = round % 3 == 0, crossPress = round % 4 < 2;
    CMorphologyMatrix ours(rows, cols);
    ours.crossPress = crossPress;
    SweepingThinning sweeping(rows, cols);
    auto paint = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const int r0 = static_cast<int>(random() % rows), c0 = static_cast<int>(random() % cols);
        const int radius = blobs ? static_cast<int>(random() % 7) : 0;
        // Discs may reach past the grid; the bounds cut them off, since Set writes without a range
        // check.
        for (int r = std::max(0, r0 - radius); r <= std::min(rows - 1, r0 + radius); ++r)
          for (int c = std::max(0, c0 - radius); c <= std::min(cols - 1, c0 + radius); ++c)
            if ((r - r0) * (r - r0) + (c - c0) * (c - c0) <= radius * radius) {
              ours.SetItemTo1(r, c);
              sweeping.Set(r, c);
            }
      }
    };
    // A second thinning after new cells starts from the keep flags of the
    // first.
    for (int call = 0; call < 2; ++call) {
      paint(blobs ? 12 : rows * cols / 2);
      ours.CalSkeleton(removeEdgeBumps);
      sweeping.Thin(removeEdgeBumps, crossPress);
      int differences = 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const MorphologyCell &a = ours.Workspace()(r, c), &b = sweeping.Cell(r, c);
          // Set and keep flags must agree, not just the picture: a wrong keep flag might otherwise
          // show up only in the next call.
          differences += a.set != b.set || a.keep != b.keep || ours.Item(r, c) != b.set;
        }
      EXPECT_EQ(differences, 0) << "round " << round << " call " << call;
    }
  }
}
