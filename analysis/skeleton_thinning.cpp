#include "analysis/skeleton_thinning.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

using namespace neighbour_bit;

struct Neighbour {
  int dr;
  int dc;
  uint8_t bit;
};

constexpr std::array<Neighbour, 8> kNeighbours{{{0, -1, kLeft},
                                                {0, 1, kRight},
                                                {1, 0, kDown},
                                                {-1, 0, kUp},
                                                {1, -1, kDownLeft},
                                                {1, 1, kDownRight},
                                                {-1, -1, kUpLeft},
                                                {-1, 1, kUpRight}}};

// Storage offsets of the eight neighbours, in the order of kNeighbours, and
// of the four edge neighbours in the order up, left, right, down.
struct Offsets {
  explicit Offsets(const CCellMatrix& cells) {
    for (size_t i = 0; i < kNeighbours.size(); ++i)
      all[i] = cells.Offset(kNeighbours[i].dr, kNeighbours[i].dc);
    edges = {cells.Offset(-1, 0), cells.Offset(0, -1), cells.Offset(0, 1), cells.Offset(1, 0)};
  }
  std::array<ptrdiff_t, 8> all{};
  std::array<ptrdiff_t, 4> edges{};
};

bool IsSet(const CCellMatrix& cells, size_t i) { return cells.Set(i) == 1; }

// Row code of the three cells left of, at and right of index i: 4, 2 and 1
// for each that is set.
int RowCode(const CCellMatrix& cells, size_t i) {
  return 4 * IsSet(cells, i - 1) + 2 * IsSet(cells, i) + IsSet(cells, i + 1);
}

bool IsEdgeBump(const CCellMatrix& cells, size_t i, const Offsets& o) {
  const int t = RowCode(cells, i + o.edges[0]), m = RowCode(cells, i), b = RowCode(cells, i + o.edges[3]);
  return (t == 4 && m == 6 && b == 4) || (t == 7 && m == 2 && b == 0) || (t == 1 && m == 3 && b == 1) ||
         (t == 0 && m == 2 && b == 7);
}

// The neighbourhoods of an inner staircase corner: the neighbours that are
// set, and those that are clear.
struct CornerCase {
  uint8_t set;
  uint8_t clear;
};
constexpr std::array<CornerCase, 4> kCornerCases{{{kLeft | kUp, kDown | kDownRight | kRight},
                                                  {kLeft | kDown, kRight | kUpRight | kUp},
                                                  {kDown | kRight, kLeft | kUpLeft | kUp},
                                                  {kRight | kUp, kDown | kDownLeft | kLeft}}};

bool IsCornerCell(const CCellMatrix& cells, size_t i, const Offsets& o) {
  uint8_t setBits = 0;
  for (size_t n = 0; n < kNeighbours.size(); ++n)
    if (IsSet(cells, i + o.all[n])) setBits |= kNeighbours[n].bit;
  for (const CornerCase& k : kCornerCases)
    if ((setBits & k.set) == k.set && (setBits & k.clear) == 0) return true;
  return false;
}

// Clears, in row-major order and at once, every set cell off the grid's
// edge rows and columns for which test holds.
template <class Test>
void ClearInnerCellsWhere(CCellMatrix& cells, Test test) {
  for (int r = 1; r + 1 < cells.Rows(); ++r)
    for (int c = 1; c + 1 < cells.Cols(); ++c) {
      const size_t i = cells.Index(r, c);
      if (IsSet(cells, i) && test(i)) cells.Set(i) = 0;
    }
}

// Border flag and code of a set cell from its neighbours' set bytes: pad
// cells make a border but add no bit. The bit of neighbour n is 1 << n.
void ComputeCellCode(CCellMatrix& cells, size_t i, const Offsets& o) {
  bool border = false;
  for (ptrdiff_t e : o.edges) border |= cells.Set(i + e) != 1;
  uint8_t code = 0;
  for (size_t n = 0; n < kNeighbours.size(); ++n)
    code |= static_cast<uint8_t>((cells.Set(i + o.all[n]) == 0) << n);
  cells.Border(i) = border;
  cells.Code(i) = border ? code : 0;
}

constexpr bool Has(uint8_t code, uint8_t bits) { return (code & bits) == bits; }

constexpr bool EdgeTransition(uint8_t k, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return (k & a) && ((!(k & b) && (k & c)) || (!(k & c) && (k & d)));
}

struct Transition {
  uint8_t a, b, c, d;
};
constexpr std::array<Transition, 8> kTransitions{{{kLeft, kDownLeft, kDown, kDownRight},
                                                  {kLeft, kUpLeft, kUp, kUpRight},
                                                  {kRight, kDownRight, kDown, kDownLeft},
                                                  {kRight, kUpRight, kUp, kUpLeft},
                                                  {kDown, kDownLeft, kLeft, kUpLeft},
                                                  {kDown, kDownRight, kRight, kUpRight},
                                                  {kUp, kUpLeft, kLeft, kDownLeft},
                                                  {kUp, kUpRight, kRight, kDownRight}}};

// A border cell with this code belongs to the skeleton: background on two
// opposite sides, or an end or bend whose removal would break the stroke.
constexpr bool BelongsToSkeleton(uint8_t k, bool crossPress) {
  if (Has(k, kLeft | kRight) || Has(k, kDown | kUp)) return true;
  if (crossPress && (Has(k, kUpLeft | kDownRight) || Has(k, kDownLeft | kUpRight))) return true;
  for (const Transition& t : kTransitions)
    if (EdgeTransition(k, t.a, t.b, t.c, t.d)) return true;
  return false;
}

// BelongsToSkeleton of every code, without crossPress in bit 0 and with it
// in bit 1.
constexpr std::array<uint8_t, 256> kSkeletonCodes = [] {
  std::array<uint8_t, 256> table{};
  for (int k = 0; k < 256; ++k)
    table[k] = static_cast<uint8_t>(BelongsToSkeleton(static_cast<uint8_t>(k), false) |
                                    BelongsToSkeleton(static_cast<uint8_t>(k), true) << 1);
  return table;
}();

// The first edge neighbour (up, left, right, down) that is set and faces the
// background on a side opposite to one of the cell's own.
const ptrdiff_t* FindOpposedNeighbour(const CCellMatrix& cells, size_t i, const Offsets& o) {
  const uint8_t k = cells.Code(i);
  const uint8_t mirrored = static_cast<uint8_t>(((k & kLeft) ? kRight : 0) | ((k & kRight) ? kLeft : 0) |
                                                ((k & kDown) ? kUp : 0) | ((k & kUp) ? kDown : 0));
  for (const ptrdiff_t& e : o.edges)
    if (cells.Set(i + e) == 1 && (cells.Code(i + e) & mirrored)) return &e;
  return nullptr;
}

// One pass over the open cells, in row-major order: each is kept or marked;
// a marked cell keeps its opposed neighbour. Returns the marked cells, in
// the order of the pass.
std::vector<size_t> DecidePass(CCellMatrix& cells, const std::vector<size_t>& open, bool crossPress,
                               const Offsets& o) {
  std::vector<size_t> marked;
  for (size_t i : open) {
    if (cells.Keep(i)) continue;  // kept as a partner earlier in this pass
    if (kSkeletonCodes[cells.Code(i)] & (crossPress ? 2 : 1)) {
      cells.Keep(i) = 1;
      continue;
    }
    cells.Mark(i) = 1;
    marked.push_back(i);
    if (const ptrdiff_t* e = FindOpposedNeighbour(cells, i, o)) cells.Keep(i + *e) = 1;
  }
  return marked;
}

// Deletes the marked cells, brings the codes of their set neighbours up to
// date and returns the cells whose decision is open for the next pass, in
// row-major order.
std::vector<size_t> ApplyDeletions(CCellMatrix& cells, const std::vector<size_t>& marked, const Offsets& o,
                                   std::vector<uint8_t>& touched) {
  for (size_t i : marked) cells.Set(i) = cells.Keep(i) = cells.Mark(i) = 0;
  std::vector<size_t> neighbours;
  for (size_t i : marked)
    for (ptrdiff_t n : o.all) {
      const size_t j = i + n;
      if (IsSet(cells, j) && !touched[j]) {
        touched[j] = 1;
        neighbours.push_back(j);
      }
    }
  std::vector<size_t> open;
  for (size_t j : neighbours) {
    touched[j] = 0;
    ComputeCellCode(cells, j, o);
    if (cells.Border(j) && !cells.Keep(j)) open.push_back(j);
  }
  std::sort(open.begin(), open.end());
  return open;
}

}  // namespace

void ThinCells(CCellMatrix& cells, bool removeEdgeBumps, bool crossPress) {
  const Offsets o(cells);
  if (removeEdgeBumps) ClearInnerCellsWhere(cells, [&](size_t i) { return IsEdgeBump(cells, i, o); });

  std::vector<size_t> open;
  for (int r = 0; r < cells.Rows(); ++r)
    for (int c = 0; c < cells.Cols(); ++c) {
      const size_t i = cells.Index(r, c);
      if (!IsSet(cells, i)) continue;
      ComputeCellCode(cells, i, o);
      if (cells.Border(i) && !cells.Keep(i)) open.push_back(i);
    }
  std::vector<uint8_t> touched;
  while (!open.empty()) {
    const std::vector<size_t> marked = DecidePass(cells, open, crossPress, o);
    if (touched.empty() && !marked.empty()) touched.assign(cells.StorageSize(), 0);
    open = ApplyDeletions(cells, marked, o, touched);
  }

  ClearInnerCellsWhere(cells, [&](size_t i) { return IsCornerCell(cells, i, o); });
}
