#include "interpolation/circle_cell_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace {

int16_t ReadInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

float ReadFloat(const unsigned char* p) {
  uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                  (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Whether a ring can follow one of radius previous: its radius is a number
// no smaller, and none of its offsets lies more than a cell beyond it. The
// searches size their working squares from the offsets, so a stray one
// would make them huge.
bool IsSoundRing(const CircleRing& ring, float previous) {
  const float radius = ring.Radius();
  if (!std::isfinite(radius) || !(radius >= previous)) return false;
  const double bound = static_cast<double>(radius) + 1.0;
  for (int i = 0; i < ring.Count(); ++i) {
    const CellOffset o = ring.Offset(i);
    const double row = o.row, col = o.col;
    if (row * row + col * col > bound * bound) return false;
  }
  return true;
}

}  // namespace

int16_t CircleRing::Count() const { return ReadInt16(record_); }

float CircleRing::Radius() const { return ReadFloat(record_ + 2); }

CellOffset CircleRing::Offset(int index) const {
  const unsigned char* pair = record_ + 6 + 4 * static_cast<size_t>(index);
  return {ReadInt16(pair), ReadInt16(pair + 2)};
}

bool CCircleCellTable::LoadImage(std::vector<unsigned char> image) {
  Clear();
  image_ = std::move(image);
  size_t position = 0, offsets = 0;
  while (image_.size() - position >= 6) {
    const int16_t count = ReadInt16(image_.data() + position);
    const size_t length = 6 + 4 * static_cast<size_t>(count < 0 ? 0 : count);
    if (count < 0 || image_.size() - position < length) break;
    const CircleRing ring(image_.data() + position);
    if (!IsSoundRing(ring, rings_.empty() ? 0.0f : rings_.back().Radius())) {
      Clear();
      return false;
    }
    rings_.push_back(ring);
    offsets += static_cast<size_t>(count);
    position += length;
  }
  // The offsets within a radius r cover a disc of radius r − √½ with their
  // unit squares, so a table that holds every offset within its reach holds
  // at least π (reach − 1)² of them.
  const double inner = std::max(static_cast<double>(Reach()) - 1.0, 0.0);
  if (static_cast<double>(offsets) < std::numbers::pi * inner * inner) Clear();
  if (rings_.empty()) image_.clear();
  return !rings_.empty();
}

bool CCircleCellTable::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  std::vector<unsigned char> image(size > 0 ? static_cast<size_t>(size) : 0);
  if (size <= 0 || !in.seekg(0) ||
      !in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()))) {
    Clear();
    return false;
  }
  return LoadImage(std::move(image));
}

float CCircleCellTable::Reach() const { return rings_.empty() ? 0.0f : rings_.back().Radius(); }

void CCircleCellTable::Clear() {
  rings_.clear();
  image_.clear();
  image_.shrink_to_fit();
}

CCircleCellTable& CircleCellTable() {
  static CCircleCellTable table;
  return table;
}
