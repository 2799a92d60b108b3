// DisplayServer: keeps copies of the contour lines handed to it, builds
// contour polygons from them, cuts and masks lines, polygons and vector
// lines by frames, converts world positions to pixels and paints into a
// device context it is given. The control calls it directly through this
// interface; every operation answers an HRESULT, and a negative one ends
// the control's automation method with an automation exception.
//
// Reals are 4-byte unless a parameter is a double. An index that the
// component does not hold is answered with S_OK and nothing written or
// changed, so the host's variables keep their values.
//
// Operations run on one thread at a time, except SetLineValue, SetLineStyle,
// SetLinePointCount, SetLinePoint and SetLinePoints, which may run at once
// on several threads for different lines (never together with another
// operation).
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/gdi/gdi.h"

// The world window that maps onto the host's picture of width × height pixels.
struct ViewMapping {
  int32_t width;
  int32_t height;
  float x1, x2, y1, y2;
};

// The part of a stream-line point that the component keeps.
struct VectorLinePoint {
  double x, y;
  int32_t screenX, screenY;
  COLORREF colour;
};

// One arrow head along a stream line, in pixels: the two stroke ends and
// the point between them.
struct ArrowHeadRecord {
  int32_t x1, y1;
  int32_t x, y;
  int32_t x2, y2;
  int32_t colour;
};

struct IDisplayServer : IUnknown {
  // Lines. Clear drops lines, levels, corner values, grid bounds, polygons,
  // cut lines, cut polygons, masked results and positions; it keeps the
  // frames, the mask mode and the vector lines. Lines are numbered from 0;
  // DeleteLine closes the gap, as the engine does with its own lines.
  virtual HRESULT Clear() = 0;
  virtual HRESULT SetLevels(const float* levels, int32_t count) = 0;  // copied
  // The contour step when the lines come from one (the level list is then
  // empty): the bands below the lowest level and above the highest are one
  // step wide. Without it (or with one that is not a positive number) they
  // are as wide as the smallest gap between levels, 1 with a single level.
  virtual HRESULT SetLevelStep(float step) = 0;
  virtual HRESULT SetLineCount(int32_t count) = 0;
  virtual HRESULT SetLineValue(int32_t line, float level, int32_t closed) = 0;
  virtual HRESULT SetLineStyle(int32_t line, int32_t colour, int32_t size) = 0;
  virtual HRESULT SetLinePointCount(int32_t line, int32_t count) = 0;
  virtual HRESULT SetLinePoint(int32_t line, int32_t point, float x, float y) = 0;
  // A line's points in one call: count points, point j at (xy[2j], xy[2j+1])
  // rounded to 4-byte reals, as SetLinePointCount(line, count) and then
  // SetLinePoint(line, j, x, y) for each would leave them.
  virtual HRESULT SetLinePoints(int32_t line, const double* xy, int32_t count) = 0;
  // z at nodes (0, 0), (0, cols−1), (rows−1, cols−1), (rows−1, 0).
  virtual HRESULT SetCornerValues(float z00, float z0n, float znn, float zn0) = 0;
  virtual HRESULT SetShowProgress(int32_t option) = 0;
  virtual HRESULT SetGridBounds(float x0, float xn, float y0, float yn) = 0;
  virtual HRESULT SetLineColor(int32_t line, int32_t colour) = 0;
  virtual HRESULT SetLineSize(int32_t line, int32_t size) = 0;
  virtual HRESULT DeleteLine(int32_t line) = 0;
  virtual HRESULT SetCutLineColor(int32_t line, int32_t colour) = 0;

  // Polygons: the faces of the grid rectangle cut by the lines, each with
  // the band [min, max] between the levels that enclose it; one outer ring,
  // closed, clockwise with y up; holes are other polygons of the list.
  virtual HRESULT ConvertToPolygon() = 0;
  virtual HRESULT GetPolygonCount(int32_t* count) = 0;
  virtual HRESULT GetPolygonInfo(int32_t polygon, int32_t* pointCount, float* minValue, float* maxValue,
                                 float* areaWithoutHoles, float* areaWithHoles) = 0;
  virtual HRESULT GetPolygonPoint(int32_t polygon, int32_t point, float* x, float* y) = 0;
  virtual HRESULT GetPolygonHoleCount(int32_t polygon, int32_t* count) = 0;
  virtual HRESULT GetHolePolygonIndex(int32_t polygon, int32_t hole, int32_t* index) = 0;
  virtual HRESULT SetPolygonColor(int32_t polygon, int32_t fill, int32_t border) = 0;
  virtual HRESULT GetPolygonColor(int32_t polygon, int32_t* fill, int32_t* border) = 0;
  virtual HRESULT SetPolygonFillStyle(int32_t polygon, int32_t hatch) = 0;  // 0-5, or -1 solid
  virtual HRESULT SortPlaneForJAV() = 0;
  virtual HRESULT ShowMaskedPolygon(float value, int32_t visible) = 0;

  // Frames: borders (isBorder 1) and holes (0), numbered from 0 in creation
  // order. The frame area is the union of the borders minus the holes.
  virtual HRESULT InitializeFrames() = 0;
  virtual HRESULT AddNewFrame(int32_t isBorder) = 0;
  virtual HRESULT AddFrameControlPoint(double x, double y) = 0;
  virtual HRESULT AddFrameControlPointForTIN(float x, float y, float z) = 0;
  virtual HRESULT CutLinesAlongFrame() = 0;
  virtual HRESULT GetCutLineCount(int32_t* count) = 0;
  virtual HRESULT GetCutLineInfo(int32_t line, double* level, int32_t* pointCount) = 0;
  virtual HRESULT GetCutLinePoint(int32_t line, int32_t point, double* x, double* y) = 0;
  virtual HRESULT CutPolygonsAlongFrame() = 0;
  virtual HRESULT GetCutPolygonCount(int32_t* count) = 0;
  virtual HRESULT GetCutPolygonInfo(int32_t polygon, int32_t* pointCount, double* minValue, double* maxValue,
                                    int32_t* holeCount) = 0;
  virtual HRESULT GetCutPolygonPoint(int32_t polygon, int32_t point, double* x, double* y) = 0;
  virtual HRESULT SetCutPolygonColor(int32_t polygon, int32_t fill, int32_t border) = 0;
  // inside = 1 inside the frame area (frame −1) or inside that frame's ring.
  virtual HRESULT PointInFrames(float x, float y, int32_t frame, int32_t* inside) = 0;
  virtual HRESULT GetFrameCount(int32_t* count) = 0;
  virtual HRESULT GetFrameInfo(int32_t frame, int32_t* pointCount, int32_t* isBorder) = 0;
  virtual HRESULT GetFramePoint(int32_t frame, int32_t point, float* x, float* y, float* z) = 0;
  virtual HRESULT PrepareFrames() = 0;
  virtual HRESULT TestFramePoint(float x, float y, int32_t* flag) = 0;  // 0: the sample may be added
  virtual HRESULT PointSide(float ax, float ay, float bx, float by, float px, float py,
                            float* side) = 0;  // < 0: P lies left of A→B

  // Masking: only what lies inside the frame area is drawn.
  virtual HRESULT SetMaskMode(const char* mode) = 0;  // "maskpolygon", "maskline", "maskvector"
  virtual HRESULT MaskLines(HDC dc, const ViewMapping& mapping) = 0;
  virtual HRESULT MaskPolygons(HDC dc, const ViewMapping& mapping) = 0;
  virtual HRESULT MaskVectorLines(HDC dc, const ViewMapping& mapping) = 0;
  virtual HRESULT DrawMasked(HDC dc) = 0;

  // Drawing. Pixel positions are fixed when the host resets them.
  virtual HRESULT RealToScreen(float x, float y, int32_t* sx, int32_t* sy, const ViewMapping& mapping) = 0;
  virtual HRESULT ResetLinePositions(int32_t which, const ViewMapping& mapping) = 0;  // 0 lines, 1 cut lines
  virtual HRESULT ResetPolygonPositions(int32_t which, const ViewMapping& mapping) = 0;  // 0, 1 masked, 2 cut
  virtual HRESULT DrawContours(HDC dc) = 0;
  virtual HRESULT DrawContoursAfterCut(HDC dc) = 0;
  virtual HRESULT DrawPolygon(HDC dc, int32_t polygon, int32_t drawChildren) = 0;
  virtual HRESULT DrawAllPolygons(HDC dc) = 0;
  virtual HRESULT DrawAllCutPolygons(HDC dc) = 0;

  // Vector lines (stream lines), copied point by point.
  virtual HRESULT ClearVectorLines() = 0;
  virtual HRESULT BeginVectorLine(int32_t pointCount) = 0;
  virtual HRESULT SetVectorLinePoint(int32_t point, const VectorLinePoint& value) = 0;
  virtual HRESULT AddArrowHead(const ArrowHeadRecord& head) = 0;

 protected:
  ~IDisplayServer() = default;
};

inline constexpr CLSID CLSID_DisplayServer = {
    0x35B73E3C, 0x29CD, 0x43E3, {0xBE, 0x7F, 0xA8, 0x45, 0x6F, 0x61, 0xB9, 0x1E}};
inline constexpr IID IID_IDisplayServer = {
    0xD0A15D04, 0x2B85, 0x4256, {0x93, 0x19, 0xBD, 0x11, 0x10, 0xEF, 0xD6, 0x65}};
