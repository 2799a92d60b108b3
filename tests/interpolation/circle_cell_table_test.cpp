// The neighbour-ring table: the file that the build writes, and the reader's
// handling of short and broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "interpolation/circle_cell_table.h"
#include "platform/framework/control_module.h"

namespace {

// Low byte first; a negative number goes out in two's complement, so -1 becomes FF FF.
void Put16(std::vector<unsigned char>& out, int v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// One record is a 16-bit count, the four bytes of the radius, then a row and a column of 16 bits
// per offset: 6 + 4n bytes.
void PutRing(std::vector<unsigned char>& out, std::vector<std::pair<int, int>> offsets, float radius) {
  Put16(out, static_cast<int>(offsets.size()));
  uint32_t bits;
  std::memcpy(&bits, &radius, 4);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<unsigned char>(bits >> s));
  for (auto [r, c] : offsets) {
    Put16(out, r);
    Put16(out, c);
  }
}

}  // namespace

TEST(CircleCellTable, TheBuiltFileHoldsEveryOffsetOnceInExactRings) {
  CCircleCellTable table;
  const std::string path = zfw::ThisModule().ModuleFolder() + "/../lib/calpre.zvx";
  ASSERT_TRUE(table.LoadFile(path)) << path;
  ASSERT_GT(table.RingCount(), 1);
  EXPECT_EQ(table.Ring(0).Count(), 1);
  EXPECT_EQ(table.Ring(0).Radius(), 0.0f);
  EXPECT_EQ(table.Ring(0).Offset(0).row, 0);
  EXPECT_EQ(table.Ring(0).Offset(0).col, 0);

  // Offsets seen, on a square of side 2·reach + 1 around the centre.
  const int reachBound = 1000;
  const int side = 2 * reachBound + 1;
  std::vector<bool> seen(static_cast<size_t>(side) * side);
  int64_t offsets = 0;
  // Below any squared distance, so that ring 0 with distance 0 passes the growth check.
  int64_t previous = -1;
  for (int k = 0; k < table.RingCount(); ++k) {
    const CircleRing& ring = table.Ring(k);
    // -1 means no offset seen yet; the first one sets the distance that the rest must share. A
    // ring without offsets keeps -1 and fails the growth check after the loop.
    int64_t d2 = -1;
    std::pair<int, int> last{-100000, -100000};
    for (int i = 0; i < ring.Count(); ++i) {
      CellOffset o = ring.Offset(i);
      const int64_t here = int64_t{o.row} * o.row + int64_t{o.col} * o.col;
      if (d2 < 0) d2 = here;
      ASSERT_EQ(here, d2) << "ring " << k << " mixes distances";
      const std::pair<int, int> key{o.row, o.col};
      // Strictly ascending, so this also rules out a repeat within the ring; the seen table finds
      // repeats across rings.
      ASSERT_LT(last, key) << "offsets of a ring ascend";
      last = key;
      // Both bounds have to hold before the offset is used as an index into seen.
      ASSERT_LE(std::abs(o.row), reachBound);
      ASSERT_LE(std::abs(o.col), reachBound);
      // For a vector<bool>, auto yields a proxy to the stored bit, so the assignment below marks
      // seen itself. Declared as bool it would be a copy, and no repeat would be found.
      auto cell = seen[static_cast<size_t>(o.row + reachBound) * side + (o.col + reachBound)];
      ASSERT_FALSE(cell) << "offset twice";
      cell = true;
      ++offsets;
    }
    ASSERT_GT(d2, previous) << "rings by growing distance";
    previous = d2;
    ASSERT_EQ(ring.Radius(), static_cast<float>(std::sqrt(static_cast<double>(d2))));
  }
  // Every offset within the reach: the reach is the radius of the last ring.
  const int64_t reach2 = previous;
  // Counts the whole-number points within the last radius directly. As the offsets are distinct
  // and none lies further out, equal counts mean that none is missing. For a squared reach of 2
  // that is 1 + 4 + 4 = 9.
  int64_t expected = 0;
  const int reach = static_cast<int>(std::floor(std::sqrt(static_cast<double>(reach2))));
  for (int r = -reach; r <= reach; ++r)
    for (int c = -reach; c <= reach; ++c) expected += int64_t{r} * r + int64_t{c} * c <= reach2;
  EXPECT_EQ(offsets, expected);
  EXPECT_GE(reach, 700) << "the default table reaches the diagonal of a 512 x 512 grid";
}

TEST(CircleCellTable, KeepsTheWholeRecordsOfABrokenFile) {
  std::vector<unsigned char> image;
  PutRing(image, {{0, 0}}, 0);
  PutRing(image, {{-1, 0}, {0, -1}, {0, 1}, {1, 0}}, 1);
  const size_t whole = image.size();

  // Each tail breaks off or is invalid after 32 good bytes, 10 for the first ring and 22 for the
  // second. Five bytes are less than a record's six-byte head, and a count of 2 needs eight bytes
  // of pairs where only four follow.
  struct Case {
    const char* what;
    std::vector<unsigned char> tail;
  } cases[] = {
      {"nothing more", {}},
      {"five bytes", {1, 0, 0, 0, 0}},
      {"a count of 2 with one pair", {2, 0, 0, 0, 0x80, 0x3F, 1, 0, 1, 0}},
      {"a negative count", {0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> file(image.begin(), image.begin() + static_cast<ptrdiff_t>(whole));
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    CCircleCellTable table;
    EXPECT_TRUE(table.LoadImage(file)) << c.what;
    EXPECT_EQ(table.RingCount(), 2) << c.what;
    // The last pair of the last whole ring, {1, 0}, shows that the broken tail did not cut into
    // it.
    EXPECT_EQ(table.Ring(1).Offset(3).row, 1) << c.what;
  }
  // Without a single whole record loading fails and the table stays empty.
  CCircleCellTable table;
  EXPECT_FALSE(table.LoadImage({}));
  EXPECT_FALSE(table.LoadImage({0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_TRUE(table.Empty());
  EXPECT_FALSE(table.LoadFile("/nonexistent/calpre.zvx"));
}

// Unlike a broken tail, an unsound ring costs the whole table: the two good rings before it are
// dropped as well. An offset may exceed its radius a little, but (3, 0) against 1.9 is 1.1 cells
// too far. The last case agrees with its own radius and is refused for its distance from the ring
// before.
TEST(CircleCellTable, RefusesATableWithOffsetsBeyondTheirRadiusOrRingsOutOfOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> third;
    float radius;
    bool sound;
  } cases[] = {
      {"the next ring", {{-1, -1}, {1, 1}}, 1.4142135f, true},
      {"an offset far beyond its ring", {{-1, -1}, {32767, 0}}, 1.4142135f, false},
      {"an offset more than a cell beyond", {{3, 0}}, 1.9f, false},
      {"a radius below the ring before", {{-1, -1}}, 0.5f, false},
      {"a radius that is no number", {{-1, -1}}, NAN, false},
      {"an endless radius", {{-1, -1}, {32767, 0}}, INFINITY, false},
      {"a ring far beyond the rest", {{32767, 0}}, 32767, false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> image;
    PutRing(image, {{0, 0}}, 0);
    PutRing(image, {{-1, 0}, {0, -1}, {0, 1}, {1, 0}}, 1);
    PutRing(image, c.third, c.radius);
    CCircleCellTable table;
    EXPECT_EQ(table.LoadImage(image), c.sound) << c.what;
    EXPECT_EQ(table.RingCount(), c.sound ? 3 : 0) << c.what;
    // The reach is the last ring's radius, and 0 once the table has been refused.
    EXPECT_EQ(table.Reach(), c.sound ? c.radius : 0.0f) << c.what;
  }
}
