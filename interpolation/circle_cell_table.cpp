#include "interpolation/circle_cell_table.h"

#include <cstring>
#include <fstream>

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
  size_t position = 0;
  while (image_.size() - position >= 6) {
    const int16_t count = ReadInt16(image_.data() + position);
    const size_t length = 6 + 4 * static_cast<size_t>(count < 0 ? 0 : count);
    if (count < 0 || image_.size() - position < length) break;
    rings_.emplace_back(image_.data() + position);
    position += length;
  }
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

void CCircleCellTable::Clear() {
  rings_.clear();
  image_.clear();
  image_.shrink_to_fit();
}

CCircleCellTable& CircleCellTable() {
  static CCircleCellTable table;
  return table;
}
