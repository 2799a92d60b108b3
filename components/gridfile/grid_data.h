// A grid of node values with its geometry, as the grid-file formats hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace gridfile {

struct GridData {
  int32_t rows = 0;
  int32_t cols = 0;
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  std::vector<float> values;  // rows × cols, row by row in y
};

// Node counts above this are refused: the values alone would take 1 GiB.
constexpr int64_t kMaxNodes = int64_t{1} << 28;

inline bool ValidGeometry(int64_t rows, int64_t cols) {
  return rows >= 1 && cols >= 1 && rows <= INT32_MAX && cols <= INT32_MAX && rows * cols <= kMaxNodes;
}

// The format that a file name's extension selects.
enum class Format { Text, GeoTiff, EsriAscii, GoldenAscii };
Format FormatOf(const std::string& path);

// Writes or reads a whole grid; *error says why it failed.
HRESULT WriteGrid(const std::string& path, const GridData& grid, std::string* error);
HRESULT ReadGrid(const std::string& path, GridData* grid, std::string* error);

}  // namespace gridfile
