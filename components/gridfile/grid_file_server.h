// GridFileServer: writes a grid of values to a grid file and reads one back.
// The format follows the file name's extension: .tif/.tiff GeoTIFF, .asc
// ESRI ASCII grid, .grd a text grid of the Golden Software kind; any other
// name our own text grid (see text_grid.h), which keeps every value and
// position exactly.
//
// Geometry: rows × cols nodes; node (i, j) lies at x = x0 + j·dx,
// y = y0 + i·dy (4-byte reals); values run row by row in y.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

struct IGridFileServer : IUnknown {
  // Starts a file of that geometry at path; a file that cannot be created
  // fails at once.
  virtual HRESULT CreateGridFile(const char* path, int32_t rows, int32_t cols, float x0, float y0, float dx,
                                 float dy) = 0;
  // Takes over rows × cols values during the call.
  virtual HRESULT SetValues(const float* values, int64_t count) = 0;
  // Completes the file being written, or closes the one being read; S_OK
  // when no file is open.
  virtual HRESULT Finish() = 0;

  virtual HRESULT OpenGridFile(const char* path) = 0;
  virtual HRESULT GetGridSize(int32_t* rows, int32_t* cols) = 0;
  virtual HRESULT GetNode(int32_t row, int32_t col, float* x, float* y, float* z) = 0;

 protected:
  ~IGridFileServer() = default;
};

inline constexpr CLSID CLSID_GridFileServer = {
    0x6F1D2A40, 0x8C3B, 0x4E27, {0xB5, 0x19, 0x3A, 0x72, 0xC4, 0x0E, 0x95, 0x01}};
inline constexpr IID IID_IGridFileServer = {
    0x6F1D2A41, 0x8C3B, 0x4E27, {0xB5, 0x19, 0x3A, 0x72, 0xC4, 0x0E, 0x95, 0x01}};
