// Device contexts: handles, shapes, memory DCs and bitmaps, text, PNG output.
#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Deletes the DC when the test ends.
struct Canvas {
  HDC dc;
  Canvas(int w, int h) : dc(CreateImageDC(w, h)) {}
  ~Canvas() { DeleteDC(dc); }
};

}  // namespace

TEST(Gdi, RefusesUnknownAndDeletedHandlesAndSizesItCannotHold) {
  EXPECT_EQ(CreateImageDC(0, 10), 0);
  EXPECT_EQ(CreateImageDC(-5, 10), 0);
  EXPECT_EQ(CreateImageDC(40000, 40000), 0);
  EXPECT_EQ(GetPixel(123456, 0, 0), CLR_INVALID);
  EXPECT_EQ(LineTo(123456, 1, 1), 0);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(123456, &r, GetStockObject(BLACK_BRUSH)), 0);

  HDC dc = CreateImageDC(4, 4);
  ASSERT_NE(dc, 0);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  ASSERT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen)) << "a deleted handle is gone";
  EXPECT_EQ(SelectObject(dc, pen), 0);
  EXPECT_EQ(FillRect(dc, &r, pen), 0) << "a pen is not a brush";
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_PEN)), 0);
  EXPECT_EQ(CreatePen(9, 1, 0), 0);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

TEST(Gdi, DrawsWithTheSelectedPenAndBrush) {
  Canvas c(20, 20);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kWhite) << "a new canvas is white";
  EXPECT_EQ(GetPixel(c.dc, 20, 0), CLR_INVALID);

  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT r{2, 2, 6, 6};
  ASSERT_TRUE(FillRect(c.dc, &r, blue));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), kWhite) << "right and bottom edges are outside";

  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ oldPen = SelectObject(c.dc, red);
  MoveToEx(c.dc, 10, 1, nullptr);
  LineTo(c.dc, 18, 1);
  EXPECT_EQ(GetPixel(c.dc, 14, 1), kRed);
  EXPECT_EQ(GetPixel(c.dc, 14, 2), kWhite);

  HGDIOBJ oldBrush = SelectObject(c.dc, blue);
  POINT triangle[] = {{10, 10}, {19, 10}, {10, 19}};
  ASSERT_TRUE(Polygon(c.dc, triangle, 3));
  EXPECT_EQ(GetPixel(c.dc, 12, 12), kBlue) << "filled inside";
  EXPECT_EQ(GetPixel(c.dc, 10, 15), kRed) << "outlined with the pen";
  EXPECT_EQ(GetPixel(c.dc, 18, 18), kWhite);

  ASSERT_TRUE(Rectangle(c.dc, 1, 10, 6, 15));
  EXPECT_EQ(GetPixel(c.dc, 1, 12), kRed);
  EXPECT_EQ(GetPixel(c.dc, 3, 12), kBlue);

  POINT path[] = {{1, 18}, {8, 18}};
  ASSERT_TRUE(Polyline(c.dc, path, 2));
  EXPECT_EQ(GetPixel(c.dc, 4, 18), kRed);
  EXPECT_FALSE(Polyline(c.dc, path, 1));

  SelectObject(c.dc, oldPen);
  SelectObject(c.dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Gdi, MemoryContextsCopyPicturesThroughBitmaps) {
  Canvas c(8, 8);
  HDC memory = CreateCompatibleDC(c.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(c.dc, 8, 8);
  ASSERT_NE(memory, 0);
  ASSERT_NE(bitmap, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  ASSERT_NE(old, 0);
  EXPECT_EQ(SelectObject(c.dc, bitmap), 0) << "only a memory DC takes a bitmap";
  HDC other = CreateCompatibleDC(c.dc);
  EXPECT_EQ(SelectObject(other, bitmap), 0) << "a bitmap sits in one DC at a time";
  DeleteDC(other);

  RECT corner{0, 0, 4, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(memory, &corner, red);
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is not deleted";
  ASSERT_TRUE(BitBlt(c.dc, 2, 2, 5, 5, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kRed);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kRed);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(0, 0, 0)) << "the uncoloured part of the bitmap is black";
  EXPECT_EQ(GetPixel(c.dc, 1, 1), kWhite) << "outside the block nothing changes";
  EXPECT_EQ(GetPixel(c.dc, 7, 7), kWhite);
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, 4, 4, memory, 0, 0, 0x42));

  SelectObject(memory, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteObject(red);
  DeleteDC(memory);
}

TEST(Gdi, WritesTextAndPng) {
  Canvas c(60, 20);
  SetTextColor(c.dc, kBlue);
  SetBkMode(c.dc, TRANSPARENT);
  ASSERT_TRUE(TextOut(c.dc, 2, 2, "Zarvo", 5));
  int blue = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF p = GetPixel(c.dc, x, y);
      blue += GetBValue(p) > 200 && GetRValue(p) < 100;
    }
  EXPECT_GT(blue, 5) << "the text left blue pixels";

  const std::string path = testing::TempDir() + "gdi_test.png";
  ASSERT_TRUE(SaveDCAsPNG(c.dc, path.c_str()));
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 60);
  cairo_surface_destroy(back);
  EXPECT_FALSE(SaveDCAsPNG(c.dc, "/nonexistent-folder/x.png"));
}
