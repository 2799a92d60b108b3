// The neighbour-ring table: rings of cell offsets around a centre cell, in
// order of growing distance, read from the file calpre.zvx beside the main
// library into one process-wide table.
//
// The file is a plain sequence of records, little-endian, with no header:
//   int16 n; float32 radius (not aligned); n × (int16 row offset, int16 column offset)
// A record is 6 + 4·n bytes. Ring 0 is the centre cell alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CellOffset {
  int16_t row;
  int16_t col;
};

// One ring, pointing into the table's file image.
class CircleRing {
 public:
  CircleRing(const unsigned char* record) : record_(record) {}
  int16_t Count() const;
  float Radius() const;
  CellOffset Offset(int index) const;

 private:
  const unsigned char* record_;
};

class CCircleCellTable {
 public:
  // Reads the rings of a file image; a record that is not whole (fewer than
  // 6 bytes left, a negative count, or offsets past the end) ends the table,
  // and the rings before it stay. Returns false when no ring was read, and
  // leaves the table empty when a ring's radius is not a number or smaller
  // than the one before it, when an offset lies more than a cell beyond its
  // ring's radius, or when the rings hold too few offsets to cover their
  // reach.
  bool LoadImage(std::vector<unsigned char> image);
  // Reads the file at path; false when it cannot be read or holds no ring.
  bool LoadFile(const std::string& path);
  void Clear();

  bool Empty() const { return rings_.empty(); }
  int RingCount() const { return static_cast<int>(rings_.size()); }
  // The radius of the last ring, in cells; 0 without rings.
  float Reach() const;
  const CircleRing& Ring(int index) const { return rings_[index]; }

 private:
  std::vector<unsigned char> image_;
  std::vector<CircleRing> rings_;
};

// The process-wide table that the controls load and the searches read.
CCircleCellTable& CircleCellTable();

// The file name of the table beside the library that holds this code.
constexpr const char* kCircleCellFileName = "calpre.zvx";
