// Device contexts and drawing objects. Every handle is a positive 32-bit
// number into a process-wide table, so automation can pass it as an I4; an
// unknown or deleted handle is refused (the call fails, nothing is drawn).
// A device context draws into a Cairo image surface of 32-bit RGB pixels.
// Colours are 0x00BBGGRR (red in the low byte).
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t HGDIOBJ;
typedef int32_t HDC;
typedef int32_t HPEN;
typedef int32_t HBRUSH;
typedef int32_t HBITMAP;
typedef int32_t HRGN;
typedef int32_t HWND;
typedef uint32_t COLORREF;

struct POINT {
  int32_t x;
  int32_t y;
};

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Hatch styles: lines in the brush colour, 8 pixels apart, over the DC's
// background colour when its background mode is opaque.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;  // from top left down to bottom right
constexpr int HS_BDIAGONAL = 3;  // from bottom left up to top right
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Polygon fill modes: ALTERNATE fills by the even-odd rule, WINDING every
// point with a winding number other than 0.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// DrawText formats. DT_VCENTER and DT_BOTTOM need DT_SINGLELINE.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;

// Raster operation of the block transfers.
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Constant-alpha blending of AlphaBlend; per-pixel alpha (AC_SRC_ALPHA) is
// not supported, as the pictures have none.
constexpr uint8_t AC_SRC_OVER = 0;
constexpr uint8_t AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
  uint8_t BlendOp;
  uint8_t BlendFlags;
  uint8_t SourceConstantAlpha;
  uint8_t AlphaFormat;
};

// Image device contexts for hosts: width × height pixels, white.
HDC CreateImageDC(int width, int height);
int SaveDCAsPNG(HDC dc, const char* path);  // TRUE when written
int GetDCSize(HDC dc, int* width, int* height);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the picture or for a bad handle
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// Memory device contexts and bitmaps. A new memory DC holds a 1 × 1 black
// bitmap until another one is selected; a new bitmap is black.
HDC CreateCompatibleDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int DeleteDC(HDC dc);
// A bitmap holding a PNG image (a bitmap resource); 0 when the bytes are not one.
HBITMAP CreateBitmapFromPNG(const void* data, size_t size);
int GetBitmapSize(HBITMAP bitmap, int* width, int* height);

// Drawing objects. A pen of width 0 draws one pixel wide.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);  // 0 for a style outside HS_*
HGDIOBJ GetStockObject(int index);
// Returns the object of the same kind that was selected before, 0 on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object that is selected into a device context; stock objects
// are never deleted.
int DeleteObject(HGDIOBJ object);

// Lines and shapes, with the selected pen (outline) and brush (fill).
int MoveToEx(HDC dc, int x, int y, POINT* previous);
int LineTo(HDC dc, int x, int y);
int Polyline(HDC dc, const POINT* points, int count);
// Polygons fill by the DC's fill mode (SetPolyFillMode, ALTERNATE at first);
// PolyPolygon fills its rings together, so rings inside rings are holes.
int SetPolyFillMode(HDC dc, int mode);  // the previous mode, 0 on failure
int Polygon(HDC dc, const POINT* points, int count);
int PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
int Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Top and left sides in one colour, right and bottom in the other, one
// pixel wide, all inside the rectangle.
int Draw3dRect(HDC dc, const RECT* rect, COLORREF topLeft, COLORREF bottomRight);

// Regions: a polygon with its fill mode, painted with any brush.
HRGN CreatePolygonRgn(const POINT* points, int count, int mode);
// Several rings in one region, filled together by the mode.
HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int mode);
int FillRgn(HDC dc, HRGN region, HBRUSH brush);
// Lines, shapes, regions and text draw only inside a copy of the region;
// region 0 removes the clip.
int SelectClipRgn(HDC dc, HRGN region);

// Text, with its top-left corner at (x, y).
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
int TextOut(HDC dc, int x, int y, const char* text, int length);
// Text in a rectangle, line by line at the line breaks (one line with
// DT_SINGLELINE), aligned by the format and clipped to the rectangle unless
// DT_NOCLIP. A length of −1 takes the text up to its end. Returns the
// height of the text in pixels, 0 on failure.
int DrawText(HDC dc, const char* text, int length, const RECT* rect, unsigned format);

int BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, uint32_t rop);
// The source block scaled onto the target block, each target pixel taking
// the source pixel under its centre. Sizes must be positive.
int StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
               int sourceHeight, uint32_t rop);
// Blends the source block (scaled as by StretchBlt) over the target with the
// constant alpha a: per channel dst = (src·a + dst·(255 − a) + 127) / 255 in
// integers, that is the exact value rounded to the nearest whole number.
// The source block must lie inside the source picture.
int AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
               int sourceHeight, BLENDFUNCTION blend);
