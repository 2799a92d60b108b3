// View3DServer: keeps the surface, contour lines, colour ramp, colour bar and
// axis names it is given and, when SetZRange completes them, renders the
// 3-D view into view3d.png in the host's picture folder.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

// 201 colours of the value range, lowest first (0x00BBGGRR).
struct ColorRampBlock {
  int32_t count;
  const int32_t* colours;
};

struct ContourLineHeader {
  int32_t pointCount;
  float level;
};

// The contour lines: their headers, and the points of all lines one line
// after another as x, y, z triples.
struct ContourLineBlock {
  int32_t lineCount;
  const ContourLineHeader* lines;
  const float* points;
};

struct IView3DServer : IUnknown {
  virtual HRESULT SetBackColor(int32_t colour) = 0;
  virtual HRESULT SetLineColor(int32_t colour) = 0;
  virtual HRESULT SetLabelColor(int32_t colour) = 0;
  virtual HRESULT SetAxisNames(const char* x, const char* y, const char* z) = 0;
  virtual HRESULT BindWindow(int32_t window) = 0;
  virtual HRESULT SetZZoomFactor(float factor) = 0;
  virtual HRESULT SetBarHeight(float height) = 0;
  virtual HRESULT SetBarWidth(float width) = 0;
  virtual HRESULT SetBarTextColor(int32_t colour) = 0;
  virtual HRESULT SetBarTextSize(int32_t size) = 0;
  virtual HRESULT SetBarVertical(int16_t vertical) = 0;
  virtual HRESULT SetBarLabelCount(int16_t count) = 0;
  virtual HRESULT SetBarTitle(const char* title) = 0;
  virtual HRESULT SetBarPosition(float x, float y) = 0;
  virtual HRESULT SetLineSize(int32_t size) = 0;
  virtual HRESULT SetColorRamp(const ColorRampBlock& ramp) = 0;
  virtual HRESULT SetGrid(int32_t mode, int32_t rows, int32_t cols, float xStart, float xEnd, float yStart,
                          float yEnd) = 0;
  virtual HRESULT SetNodeValue(int32_t row, int32_t col, float z) = 0;
  virtual HRESULT SetContourLines(const ContourLineBlock& lines) = 0;
  virtual HRESULT SetZRange(float factor, float zLow, float zHigh) = 0;

 protected:
  ~IView3DServer() = default;
};

inline constexpr CLSID CLSID_View3DServer = {
    0xE5271D46, 0xF3E9, 0x47CC, {0x97, 0x80, 0x34, 0x0A, 0x8B, 0x34, 0x9E, 0x9F}};
inline constexpr IID IID_IView3DServer = {
    0xD07CB300, 0x0E48, 0x44C7, {0x8E, 0x7C, 0xCC, 0xD3, 0x44, 0x55, 0xEE, 0xBC}};
