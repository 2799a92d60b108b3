// Device contexts and drawing objects. Every handle is a positive 32-bit
// number into a process-wide table, so automation can pass it as an I4; an
// unknown or deleted handle is refused (the call fails, nothing is drawn).
// A device context draws into a Cairo image surface of 32-bit RGB pixels.
// Colours are 0x00BBGGRR (red in the low byte).
#pragma once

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

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Raster operation of the block transfers.
constexpr uint32_t SRCCOPY = 0x00CC0020;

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

// Drawing objects. A pen of width 0 draws one pixel wide.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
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
int Polygon(HDC dc, const POINT* points, int count);
int Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Text, with its top-left corner at (x, y).
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
int TextOut(HDC dc, int x, int y, const char* text, int length);

int BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
           uint32_t rop);
